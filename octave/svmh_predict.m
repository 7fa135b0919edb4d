function f = svmh_predict(param_draws, path_draws, H, varargin)
% SVMH_PREDICT  Forecasts of the volatility from svmh's draws.
%
%   f = svmh_predict(param_draws, path_draws, H)
%   f = svmh_predict(fit, H)                     a record of svmh_fit
%   f = svmh_predict(..., 'seed', 7, 'annualize', 252, 'k', 4)
%
%   For every stored draw, h_{T+1}, ..., h_{T+H} follow the AR(1) with that
%   draw's phi, mu and sigma from its last h_T, and the demeaned return is
%   d_{T+j} = s * exp(h_{T+j}/2) * sqrt(X), X ~ chi-square(k) (k from the
%   fit's settings, or the option 'k' > 0, 1 by default), s = -1 or +1: the
%   predictive law of the model, with the uncertainty of the parameters.
%
%   The draws come from the forecast's own stream in the library, the one
%   of svmh --predict and svmh.predict: for the same draws and 'seed' (a
%   32-bit integer) the same forecast to the bit. By default the seed is
%   that of svmh --predict-seed, -seed - 1 from the seed of the run: a fit's
%   own (fit.seed), or for draws given alone the default run seed 1 (so -2).
%   A forecast moves neither the chain nor the host's random numbers.
%
%   f is a struct: h and returns (n_keep x H draws), step (1:H), and, one
%   value a step, vol_mean, vol_q05, vol_q50, vol_q95 (the volatility
%   exp(h/2) times sqrt(annualize)) and return_q05, return_q95: the table
%   of svmh --predict-out; risk_levels, and var and es (a row a step, a
%   column a level): each day's value at risk, the a-quantile of its
%   predictive law (the mixture over the stored draws of each one's exact
%   law of the return), and expected shortfall, that law's mean below it,
%   both a loss negative, of the demeaned return under the model on y, as
%   svmh --predict-out's var_A and es_A; seed and annualize. The option
%   'risk_levels' gives the levels, each in (0, 0.5), increasing, [] for
%   none [0.01 0.05].
%
%   A fit of a model on the returns (svmh_fit's 'tails', 'mean', ...) is
%   forecast from its own law, as svmh --predict forecasts it: each draw's
%   nu, rho and mean (a constant, an AR(p) mean's recursion from the last p
%   returns) with its h_T; 'k' does not apply. A mean with regressors needs
%   their values on the days ahead, 'predict_regressors' (a matrix, a struct
%   of 'values', 'names', 'dates' or a CSV file, as svmh_fit's 'regressors':
%   the same columns by name, in order, at least H rows, dated after the
%   fit's last date where both have dates), as svmh --predict-regressors;
%   the forecast is then conditional on them, and f.conditional_on says so
%   ('the given regressors'). Without them it is refused (svmh:badModel).
%
%   See also SVMH_FIT, SVMH_PLOT.

k = 1;
constants = svmh_library('shared_constants');
run_seed = constants.seed;
model = [];
if isstruct(param_draws)
  fit = param_draws;
  if nargin >= 3
    varargin = [{H}, varargin];
  end
  H = path_draws;
  param_draws = fit.param_draws;
  path_draws = fit.path_draws;
  if isfield(fit, 'last_h') && ~isempty(fit.last_h)
    path_draws = fit.last_h;  % h_T of every draw, whatever the paths kept
  end
  k = fit.settings(1);
  run_seed = fit.seed;
  if isfield(fit, 'model') && ~isempty(fit.model)
    model = fit.model;
    returns = fit.returns;
  end
end
opts = svmh_options('svmh_predict', struct('seed', [], 'annualize', 1, 'k', k, ...
                                          'predict_regressors', [], 'risk_levels', 'default'), ...
                    varargin);
ahead = [];
if ~isempty(opts.predict_regressors)
  if isempty(model) || ~isfield(model, 'regressors') || isempty(model.regressors)
    error('svmh:badModel', ['svmh_predict: ''predict_regressors'' gives the regressors'' values ' ...
          'on the days ahead, but the fit''s mean has no regressors']);
  end
  [values, names, ahead_dates] = svmh_regressor_values('svmh_predict', 'predict_regressors', ...
                                                       opts.predict_regressors);
  ahead = struct('values', values, 'names', {names}, 'dates', {ahead_dates});
  series_dates = {};
  if isfield(fit, 'dates') && ~isempty(fit.dates)
    series_dates = svmh_date_text(double(fit.dates(:)));
  end
end
H = svmh_check_option('svmh_predict', 'H', H, 'horizon');
if ~isnumeric(param_draws) || ~isreal(param_draws) || (isempty(model) && size(param_draws, 2) ~= 3) || ...
   ~isnumeric(path_draws) || ~isreal(path_draws) || isempty(path_draws) || ...
   size(path_draws, 1) ~= size(param_draws, 1) || ndims(path_draws) ~= 2
  error('svmh:badArgument', 'svmh_predict: give the n_keep x 3 and n_keep x T draws of one run');
end
k = svmh_check_option('svmh_predict', 'k', opts.k, 'positive');
seed = as_double(opts.seed);
annualize = as_double(opts.annualize);
try
  if isempty(seed)
    seed = svmh_library('default_forecast_seed', double(run_seed));
  end
  if isempty(model)
    [h, returns] = svmh_library('forecast', full(double(param_draws)), ...
                                full(double(path_draws(:, end))), double(H), k, seed);
    mean = [];
  else
    future = {};
    if ~isempty(ahead)
      future = {ahead, series_dates};
    end
    [h, returns, mean] = svmh_library('returns_forecast', returns, model, ...
                                        full(double(param_draws)), ...
                                        full(double(path_draws(:, end))), double(H), seed, ...
                                        future{:});
  end
  f = svmh_library('forecast_table', h, returns, annualize);
  risk_args = {h, mean, full(double(param_draws)), model, k};
  if ~(ischar(opts.risk_levels) && strcmp(opts.risk_levels, 'default'))
    risk_args{end + 1} = opts.risk_levels;  % else the library's levels
  end
  risk = svmh_library('forecast_risk', risk_args{:});
catch err
  error(err.identifier, 'svmh_predict: %s', err.message);
end
f = struct('h', h, 'returns', returns, 'step', f.step, 'vol_mean', f.vol_mean, ...
           'vol_q05', f.vol_q05, 'vol_q50', f.vol_q50, 'vol_q95', f.vol_q95, ...
           'return_q05', f.return_q05, 'return_q95', f.return_q95, ...
           'risk_levels', risk.risk_levels, 'var', risk.var, 'es', risk.es, 'seed', seed, ...
           'annualize', annualize);
if ~isempty(ahead)
  f.conditional_on = 'the given regressors';
end
end

% Numbers of any class as the library takes them; anything else it refuses by name.
function v = as_double(v)
if isnumeric(v)
  v = double(v);
end
end
