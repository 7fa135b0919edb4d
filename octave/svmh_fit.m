function fit = svmh_fit(data, varargin)
% SVMH_FIT  The model fitted to a series, as a record that remembers itself.
%
%   fit = svmh_fit(returns)
%   fit = svmh_fit(prices, 'input', 'prices', 'dates', d, 'name', 'DAX')
%   fit = svmh_fit(y, 'input', 'y', 'chains', 4, 'kernel', 'block', 'quiet', true)
%   fit = svmh_fit(returns, 'phi_a', 10, 'mu_var', 50, ...)   settings by name
%
%   Runs svmh (or svmh_block) on the series with sensible defaults and returns
%   everything needed to use and to reproduce the run. Options (any other
%   name is a setting, passed to SVMH_SETTINGS with the series, so mu_init
%   starts from the data's level unless given):
%     'input'    'returns' (default): daily returns, in percent for the
%                default priors; 'prices': the returns are
%                scale * diff(log(p)), as svmh --prices makes them;
%                'y': the observations themselves
%     'scale'    the factor of those log returns (100: percent)
%     'iter', 'burn', 'thin'   22000, 2000 and 20: 1000 stored draws a chain
%     'seed'     1; chain i runs with seed + i - 1
%     'chains'   1; at most 64 (max_chains of the library's shared constants);
%                with several, svmh_summary adds R-hat and bulk/tail ESS
%   (the defaults of svmh and svmh.fit, from the library's shared table:
%   svmh_library('shared_constants'))
%     'workers'  1; processes for the chains (see SVMH_MANY)
%     'threads'  the most threads the fit uses, 1 to 1024 [one a chain]: the
%                block kernel's path step of each chain on its share of them:
%                all of them when the chains run one after another, threads /
%                workers (at least 1) when they run on several workers; the
%                draws are the same for any number (svmh's sweep is
%                sequential and ignores it)
%     'kernel'   'single' (svmh, the default) or 'block' (svmh_block)
%     'quiet'    false; true shows no progress
%     'dates'    one date a value of the input (datenum or decimal years),
%                none NaN, each after the one before (svmh:badDates),
%                carried into the plots and tables
%     'name'     the series' name, for titles
%
%   A model of the returns themselves, r_t = x_t' beta + exp(h_t/2) e_t, in
%   place of the model on their log squares: any of these options chooses
%   it, with 'input' 'returns' or 'prices', and runs the block kernel
%   (svmh_library('returns_chain'); 'kernel', 'single' is refused):
%     'tails'      'normal' (default) or 't': e_t a Student-t of nu degrees
%                  of freedom with unit variance, nu - 2 ~ exponential
%     'leverage'   true: corr(e_t, eta_t) = rho, (rho+1)/2 ~ Beta(rho_a, rho_b)
%     'mean'       'none' (default), 'constant', or 'ar1' (a constant and
%                  the previous return; a day without a previous return has
%                  no mean, so no observation)
%     'regressors' the mean's further columns, one row a return: a numeric
%                  T x q matrix; a struct with 'values' (T x q), 'names' (a
%                  text each column) and optionally 'dates' (one a row,
%                  numbers or texts, checked against 'dates'); or a CSV
%                  file's name, read as svmh --regressors reads it
%     'nu_rate', 'nu_init', 'rho_a', 'rho_b', 'rho_init', 'beta_mean',
%     'beta_var'   the model's priors and starts (svmh --help has their
%                  defaults); each beta_j ~ N(beta_mean, beta_var)
%   A NaN return (or, from prices, a NaN price) is then a missing day: the
%   path crosses it by the AR(1) alone. mu_init starts from the log squares
%   of the days observed. The draws are those of svmh --returns with the
%   same options and seed, bit for bit.
%
%   fit is a struct of plain values, so save('fit.mat', 'fit') and load give
%   it back whole: name, input, data, returns (the returns, [] for 'y'), y,
%   dates (one per value of y, or []), settings, n_iter, n_burn, n_thin,
%   seed, seeds, chains, kernel, threads (those each chain's path step was
%   given: 'threads' shared out, 1 without), version (SVMH_VERSION), created,
%   param_draws (chains stacked, n_keep * chains x P), path_draws, chain
%   (the chain of each row), parameter_names (the P columns: phi, mu, sigma,
%   then nu, rho, beta_0, ... of a model on the returns), model ([] for the
%   model on y, else the choice as svmh_library takes it) and beta_terms
%   (what each beta_j multiplies). svmh(fit.y, fit.settings, fit.n_iter,
%   fit.n_burn, fit.n_thin, fit.seeds(i)) gives chain i again, bit for bit;
%   for a model on the returns, svmh_library('returns_chain', fit.returns,
%   fit.model, fit.settings, fit.n_iter, fit.n_burn, fit.n_thin, fit.seeds(i))
%   does (fit.y is then the log squares of the days observed).
%   svmh_summary(fit), svmh_plot(fit), svmh_predict(fit, H),
%   svmh_vol_table(fit) and svmh_residuals(fit) take it whole.
%
%   See also SVMH_SETTINGS, SVMH_SUMMARY, SVMH_PLOT, SVMH_PREDICT.

c = svmh_library('shared_constants');
model_options = {'tails', 'leverage', 'mean', 'regressors'};
prior_options = {'nu_rate', 'nu_init', 'rho_a', 'rho_b', 'rho_init', 'beta_mean', 'beta_var'};
defaults = struct('input', 'returns', 'scale', c.price_scale, 'iter', c.n_iter, 'burn', c.n_burn, ...
                  'thin', c.n_thin, 'seed', c.seed, 'chains', c.chains, 'workers', 1, ...
                  'kernel', 'single', 'quiet', false, 'dates', [], 'name', '', 'threads', []);
for name = [model_options, prior_options]
  defaults.(name{1}) = [];
end
[fit_args, setting_args] = svmh_split_options('svmh_fit', defaults, varargin);
opts = svmh_options('svmh_fit', defaults, fit_args);
given = @(names) any(cellfun(@(n) any(strcmpi(n, fit_args(1:2:end))), names));
asked = given(model_options);
kernel = svmh_check_option('svmh_fit', 'kernel', opts.kernel, 'kernel');
quiet = svmh_check_option('svmh_fit', 'quiet', opts.quiet, 'flag');
chains = svmh_check_option('svmh_fit', 'chains', opts.chains, 'chains');
workers = svmh_check_option('svmh_fit', 'workers', opts.workers, 'count');
if ~isempty(opts.threads)
  opts.threads = svmh_check_option('svmh_fit', 'threads', opts.threads, 'threads');
end
if ~(ischar(opts.input) && any(strcmp(opts.input, {'returns', 'prices', 'y'})))
  error('svmh:badArgument', 'svmh_fit: ''input'' must be ''returns'', ''prices'' or ''y''');
end
if asked
  if strcmp(opts.input, 'y')
    error('svmh:badModel', ['svmh_fit: ''tails'', ''leverage'', ''mean'' and ''regressors'' model ' ...
          'the returns themselves: they need ''input'' ''returns'' or ''prices'', not ''y''']);
  end
  if given({'kernel'}) && strcmp(kernel, 'single')
    error('svmh:badModel', ['svmh_fit: ''tails'', ''leverage'', ''mean'' and ''regressors'' are ' ...
          'sampled by the block kernel only: drop ''kernel'', ''single''']);
  end
  kernel = 'block';
elseif given(prior_options)
  error('svmh:badArgument', ['svmh_fit: ''nu_rate'', ''nu_init'', ''rho_a'', ''rho_b'', ''rho_init'', ' ...
        '''beta_mean'' and ''beta_var'' belong to a model on the returns: choose it with ''tails'', ' ...
        '''leverage'', ''mean'' or ''regressors''']);
end
opts.name = svmh_check_option('svmh_fit', 'name', opts.name, 'text');
scale = svmh_check_option('svmh_fit', 'scale', opts.scale, 'positive');
% Chain i runs with seed + i - 1, the library's rule, inside the 32-bit range.
seed = opts.seed;
% Not one whole number: a bad argument; one whose chains leave 32 bits: a bad
% control, as Python says it.
id = 'svmh:badArgument';
if isnumeric(seed) && isreal(seed) && isscalar(seed) && isfinite(seed) && seed == fix(seed)
  id = 'svmh:badControl';
end
try
  seeds = svmh_library('chain_seeds', seed, chains);
catch err
  error(id, ['svmh_fit: ''seed'' must be one whole number with seed + chains - 1 ' ...
        'from -2^31 to 2^31 - 1 (%s)'], svmh_library_message(err.message));
end
seed = double(seed);
% A missing price (NaN) is a missing day of a model on the returns.
[values, dates] = svmh_series_values('svmh_fit', data, opts.dates, opts.input, scale, asked);
data = double(data(:));
returns = [];
if strcmp(opts.input, 'y')
  y = values;
else
  returns = values;
end
model = [];
parameter_names = {'phi', 'mu', 'sigma'};
beta_terms = {};
if asked
  model = model_choice(opts, prior_options, returns, dates);
  try
    design = svmh_library('returns_design', returns, model);
  catch err
    error(err.identifier, 'svmh_fit: %s', svmh_library_message(err.message));
  end
  parameter_names = design.names;
  beta_terms = design.beta_terms;
  % mu_init from the days that keep a return, as svmh --returns starts it
  % (an infinite return is left to the run's check, which names it).
  y = svmh_log_squared(design.returns(isfinite(design.returns)));
  series = returns;
elseif ~strcmp(opts.input, 'y')
  y = svmh_log_squared(returns);
  series = y;
else
  series = y;
end
settings = svmh_settings(y, setting_args{:});
results = svmh_many(series, settings, opts.iter, opts.burn, opts.thin, seeds, 'workers', workers, ...
                    'kernel', kernel, 'quiet', quiet, 'model', model, 'threads', opts.threads);
failed = find(~[results.ok], 1);
if ~isempty(failed)
  message = results(failed).message;
  if asked  % the library's refusal, named as svmh_fit's own
    message = ['svmh_fit: ' svmh_library_message(message)];
  end
  error(results(failed).identifier, '%s', message);
end
fit = struct('name', opts.name, 'input', opts.input, 'data', data, 'returns', returns, 'y', y, ...
             'dates', dates, 'settings', settings, 'n_iter', opts.iter, 'n_burn', opts.burn, ...
             'n_thin', opts.thin, 'seed', seed, 'seeds', seeds, 'chains', chains, ...
             'kernel', kernel, 'threads', results(1).threads, 'version', svmh_version(), ...
             'created', datestr(now, 31));
fit.param_draws = vertcat(results.param_draws);
fit.path_draws = vertcat(results.path_draws);
fit.chain = repelem((1:chains)', size(results(1).param_draws, 1));
fit.parameter_names = parameter_names;
fit.model = model;
fit.beta_terms = beta_terms;
end

% The model on the returns as svmh_library takes it: the words and flag as
% given (the library refuses bad words by name), the regressors as a matrix
% with their names, their dates checked against the returns', and the priors
% given.
function model = model_choice(opts, prior_options, returns, dates)
model = svmh_model_words('svmh_fit', opts);
[values, names, table_dates] = regressor_values(opts.regressors);
model.regressors = values;
model.regressor_names = names;
if ~isempty(table_dates) && ~isempty(dates) && rows(values) == numel(returns)
  check_dates(table_dates, dates);
end
for name = prior_options
  v = opts.(name{1});
  if ~isempty(v)
    if ~(isnumeric(v) && isreal(v) && isscalar(v))
      error('svmh:badModel', 'svmh_fit: ''%s'' must be one real number', name{1});
    end
    model.(name{1}) = double(v);
  end
end
end

function [values, names, dates] = regressor_values(x)
names = {};
dates = [];
if ischar(x)
  try
    t = svmh_library('regressor_table', x);
  catch err
    error(err.identifier, 'svmh_fit: ''regressors'': %s', svmh_library_message(err.message));
  end
  values = t.values;
  names = t.names;
  dates = t.dates;
  return;
end
if isstruct(x)
  if ~isscalar(x) || ~isfield(x, 'values')
    error('svmh:badRegressors', ['svmh_fit: ''regressors'' as a struct needs ''values'' (one row ' ...
          'a return), with ''names'' and ''dates'' if it has them']);
  end
  if isfield(x, 'names')
    names = x.names;
    if ischar(names)
      names = {names};
    end
    if ~iscellstr(names)
      error('svmh:badRegressors', 'svmh_fit: the regressors'' ''names'' must be texts, one a column');
    end
  end
  if isfield(x, 'dates')
    dates = x.dates;
  end
  x = x.values;
end
if ~(isnumeric(x) && isreal(x) && ndims(x) == 2)
  error('svmh:badRegressors', ['svmh_fit: ''regressors'' must be a numeric T x q matrix, a struct ' ...
        'with ''values'' and ''names'', or a CSV file''s name']);
end
values = full(double(x));
if ~isempty(names) && numel(names) ~= columns(values)
  error('svmh:badRegressors', 'svmh_fit: the regressors have %d columns, but %d names', ...
        columns(values), numel(names));
end
end

% The table's dates, numbers or texts, against the returns' own, as the
% svmh functions show dates (SVMH_DATE_TEXT).
function check_dates(table_dates, dates)
mine = svmh_date_text(dates);
theirs = table_dates;
if ~iscell(theirs)
  theirs = svmh_date_text(double(theirs(:)));
end
if numel(theirs) ~= numel(mine)
  error('svmh:badRegressors', 'svmh_fit: the regressors have %d dates, but there are %d returns', ...
        numel(theirs), numel(mine));
end
for t = 1:numel(mine)
  if ~strcmp(theirs{t}, mine{t})
    error('svmh:badRegressors', ['svmh_fit: row %d of ''regressors'' is dated %s, but return %d ' ...
          'is dated %s'], t, theirs{t}, t, mine{t});
  end
end
end
