function fit = svmh_fit(data, varargin)
% SVMH_FIT  The model fitted to a series, as a record that remembers itself.
%
%   fit = svmh_fit(returns)
%   fit = svmh_fit(prices, 'input', 'prices', 'dates', d, 'name', 'DAX')
%   fit = svmh_fit(y, 'input', 'y', 'chains', 4, 'kernel', 'block', 'quiet', true)
%   fit = svmh_fit(returns, 'phi_a', 10, 'mu_var', 50, ...)   settings by name
%
%   Runs svmh (or svmh_block) on the series with sensible defaults and returns
%   everything needed to use and to reproduce the run. Any other name is a
%   setting (SVMH_SETTINGS, with the series, so mu_init starts from the
%   data's level unless given) or a prior of a model on the returns. Options
%   of svmh_fit alone:
%     'workers'  1; processes for the chains (see SVMH_MANY); with several,
%                each has 'threads' / workers of the threads
%     'quiet'    false: the progress, every chain's iterations done and
%                the time left ("svmh_fit: iterations done 1200/88000,
%                about 2 min left"), one line redrawn on a terminal; elsewhere
%                the first report's line and one at each quarter of the
%                run; true shows none
%     'dates'    one date a value of the input (datenum or decimal years),
%                none NaN, each after the one before (svmh:badDates),
%                carried into the plots and tables
%     'name'     the series' name, for titles
%   The fit's options, as svmh and svmh.fit take them (the library's table):
%     'input'    what the series holds: returns (in percent for the default
%                priors), prices (made scale * diff(log p)) or y itself
%                [returns]
%     'scale'    the factor of the log returns of prices [100]
%     'iter'     iterations to run [22000]
%     'burn'     burn-in (>= 0): the first iterations, never stored [2000]
%     'thin'     thinning (>= 1): of the iterations after the burn-in, one in
%                so many is stored [20]
%     'seed'     seed of the first chain, a 32-bit integer: chain i runs with
%                seed + i - 1 [1]
%     'chains'   chains, side by side in threads [1, at most 64]
%     'threads'  the most threads the fit uses: the chains side by side, the
%                block kernel's path step of each on threads / chains
%                (at least 1); the draws are the same for any number [one a
%                chain, at most 1024]
%     'kernel'   the chain: single, a Metropolis-Hastings step for each point
%                of the path, or block, the path in blocks with mu, sigma and
%                phi drawn again in the non-centred form [single; block for a
%                model on the returns]
%     'thin_paths' the paths' thinning (>= 1): the paths of the stored draws 1,
%                N + 1, 2N + 1, ... of each chain are kept: the parameters and
%                h_T are kept for every stored draw [1]
%     'paths'    what each kept path holds: all, h_t of every day, or last, h_T
%                alone (memory of the draws, not of the draws times the days)
%                [all]
%     'keep'     further draws kept, comma-separated: h0, the path's first day
%                h_1 of every stored draw, and scales, the Student-t errors'
%                scales l_t of each kept path's draw [none]
%
%   A model of the returns themselves, r_t = x_t' beta + exp(h_t/2) e_t, in
%   place of the model on their log squares: any of these options chooses
%   it, with 'input' 'returns' or 'prices', and runs the block kernel
%   (svmh_library('returns_chain'); 'kernel', 'single' is refused):
%     'tails'      'normal' (default) or 't': e_t a Student-t of nu degrees
%                  of freedom with unit variance, nu - 2 ~ exponential
%     'leverage'   true: corr(e_t, eta_t) = rho, (rho+1)/2 ~ Beta(rho_a, rho_b)
%     'mean'       'none' (default), 'constant', or 'ar1' .. 'ar10' (an
%                  AR(p) mean: a constant and the p previous returns; the
%                  first p days, and a day with a missing one among its p
%                  before, have no mean, so no observation)
%     'regressors' the mean's further columns, one row a return: a numeric
%                  T x q matrix; a struct with 'values' (T x q), 'names' (a
%                  text each column) and optionally 'dates' (one a row,
%                  numbers or texts, checked against 'dates'); or a CSV
%                  file's name, read as svmh --regressors reads it
%   Each beta_j ~ N(beta_mean, beta_var).
%   The priors and starts of a model on the returns (the library's table):
%     'nu_rate'    rate of the exponential prior on nu - 2 (> 0) [0.1]
%     'nu_init'    starting nu (> 2) [10]
%     'rho_a'      first Beta shape of the prior on (rho+1)/2 (> 0) [4]
%     'rho_b'      second Beta shape of that prior (> 0) [4]
%     'rho_init'   starting rho, in (-1, 1) [0]
%     'beta_mean'  prior mean of each beta_j [0]
%     'beta_var'   prior variance of each beta_j (> 0) [100]
%   A NaN return (or, from prices, a NaN price) is then a missing day: the
%   path crosses it by the AR(1) alone. mu_init starts from the log squares
%   of the days observed. The draws are those of svmh --returns with the
%   same options and seed, bit for bit.
%   The law of sigma2 and held parameters, of any model (the library's table):
%     'sigma2_prior' the law of sigma2: inverse_gamma, 1/sigma2 ~
%                    Gamma(sigma2_shape, rate sigma2_rate), or gamma, sigma2 ~
%                    Gamma(1/2, rate 1/(2 sigma2_B)), under which sigma is
%                    half-normal of scale sqrt(sigma2_B) [inverse_gamma]
%     'sigma2_B'     B of the gamma law of sigma2, its mean (> 0; with
%                    sigma2_prior gamma) [1]
%     'h0_scale'     the law of h_0, the first day's log-volatility: N(mu,
%                    h0_scale sigma2) (> 0); by default the stationary N(mu,
%                    sigma2 / (1 - phi^2)) [stationary]
%     'fix'          parameters held at values, e.g. mu=0,phi=0.98: mu; phi in
%                    (0, 1); sigma > 0; nu > 2 (t tails); rho in (-1, 1)
%                    (leverage). Each starts there, no step moves it, and its
%                    column of the draws holds the value [none]
%   'fix' and 'sigma2_prior' are texts, 'sigma2_B' and 'h0_scale' numbers:
%   svmh_fit(y, 'fix', 'mu=0,phi=0.98', 'sigma2_prior', 'gamma', ...
%   'sigma2_B', 0.1), on 'workers' too.
%
%   fit is a struct of plain values, so save('fit.mat', 'fit') and load give
%   it back whole: name, input, data, returns (the returns, [] for 'y'), y,
%   dates (one per value of y, or []), settings, n_iter, n_burn, n_thin,
%   seed, seeds, chains, kernel, threads (those each chain's path step was
%   given: 'threads' shared out, 1 without), version (SVMH_VERSION), created,
%   param_draws (chains stacked, n_keep * chains x P), path_draws (the kept
%   paths: with 'thin_paths' N the stored draws 1, N + 1, ... of each chain,
%   with 'paths' 'last' h_T alone), chain (the chain of each row of
%   param_draws), path_chain (of each row of path_draws), last_h (h_T of
%   every stored draw, which svmh_predict starts from), h0 ('keep' 'h0': h_1
%   of every stored draw, else []), scales ('keep' 'scales': the scales l_t
%   of each kept path's draw, else []), thin_paths, paths, parameter_names (the P columns: phi, mu, sigma,
%   then nu, rho, beta_0, ... of a model on the returns), model ([] for the
%   model on y, else the choice as svmh_library takes it), beta_terms
%   (what each beta_j multiplies) and choices ({name, value, ...}: 'fix',
%   'sigma2_prior', 'sigma2_B', 'h0_scale' as given, which settings does not
%   hold; {} for none). svmh(fit.y, fit.settings, fit.n_iter,
%   fit.n_burn, fit.n_thin, fit.seeds(i)) gives chain i again, bit for bit;
%   for a model on the returns, svmh_library('returns_chain', fit.returns,
%   fit.model, fit.settings, fit.n_iter, fit.n_burn, fit.n_thin, fit.seeds(i))
%   does (fit.y is then the log squares of the days observed); with choices,
%   svmh_library([fit.kernel '_chain'], fit.y, ..., fit.seeds(i), 1,
%   fit.choices) does, and 'returns_chain' takes them after its threads.
%   svmh_summary(fit), svmh_plot(fit), svmh_predict(fit, H),
%   svmh_vol_table(fit) and svmh_residuals(fit) take it whole.
%
%   See also SVMH_SETTINGS, SVMH_SUMMARY, SVMH_PLOT, SVMH_PREDICT.

c = svmh_library('shared_constants');
model_options = {'tails', 'leverage', 'mean', 'regressors'};
defaults = struct('input', 'returns', 'scale', c.price_scale, 'iter', c.n_iter, 'burn', c.n_burn, ...
                  'thin', c.n_thin, 'seed', c.seed, 'chains', c.chains, 'workers', 1, ...
                  'kernel', [], 'quiet', false, 'dates', [], 'name', '', 'threads', [], ...
                  'thin_paths', 1, 'paths', 'all', 'keep', '');
for name = model_options
  defaults.(name{1}) = [];
end
% Any other name is a setting or a prior by name, which the library takes.
[fit_args, values] = svmh_split_options('svmh_fit', defaults, varargin);
opts = svmh_options('svmh_fit', defaults, fit_args);
given = @(names) any(cellfun(@(n) any(strcmpi(n, fit_args(1:2:end))), names));
quiet = svmh_check_option('svmh_fit', 'quiet', opts.quiet, 'flag');
workers = svmh_check_option('svmh_fit', 'workers', opts.workers, 'count');
opts.name = svmh_check_option('svmh_fit', 'name', opts.name, 'text');
if ~isnumeric(data) || ~isreal(data) || isempty(data) || ~isvector(data)
  error('svmh:badSeries', 'svmh_fit: the series must be a non-empty real vector');
end
data = double(data(:));
dates = series_dates(opts.dates, numel(data));
model = [];
if given(model_options)
  model = model_choice(opts);
end
request = struct('input', opts.input, 'scale', opts.scale, 'iter', opts.iter, 'burn', opts.burn, ...
                 'thin', opts.thin, 'seed', opts.seed, 'chains', opts.chains, ...
                 'threads', opts.threads, 'kernel', opts.kernel, 'model', model, 'horizon', 0, ...
                 'thin_paths', opts.thin_paths, 'paths', opts.paths, 'keep', {opts.keep}, ...
                 'values', {values});
date_texts = {};
if ~isempty(dates)
  date_texts = svmh_date_text(dates);
end
if workers > 1 && opts.chains > 1 && svmh_parallel_available()
  r = on_workers(data, date_texts, request, model, workers, quiet, opts);
else
  progress = 0;
  if ~quiet
    progress = 1 + svmh_output_is_terminal();  % a few lines, or one line redrawn
  end
  r = library('fit', data, date_texts, request, progress);
end
if strcmp(opts.input, 'prices') && ~isempty(dates)
  dates = dates(2:end);  % each return has the date of its later price
end
fit = struct('name', opts.name, 'input', opts.input, 'data', data, 'returns', r.returns, ...
             'y', r.y, 'dates', dates, 'settings', r.settings, 'n_iter', double(opts.iter), ...
             'n_burn', double(opts.burn), 'n_thin', double(opts.thin), 'seed', double(opts.seed), ...
             'seeds', r.seeds, 'chains', double(opts.chains), 'kernel', r.kernel, ...
             'threads', r.threads, 'version', svmh_version(), 'created', datestr(now, 31));
fit.param_draws = r.param_draws;
fit.path_draws = r.path_draws;
fit.chain = r.chain;
fit.path_chain = r.path_chain;
fit.last_h = r.last_h;
fit.h0 = r.h0;
fit.scales = r.scales;
fit.thin_paths = double(opts.thin_paths);
fit.paths = opts.paths;
fit.parameter_names = r.parameter_names;
fit.model = model;
fit.beta_terms = r.beta_terms;
fit.choices = choices_given(values);
end

% The choices of the library's table among the values by name, as given
% ({} for none): what the ten settings slots do not hold.
function choices = choices_given(values)
named = false(size(values));
for i = 1:2:numel(values)
  named(i:i + 1) = ischar(values{i}) && any(strcmp(values{i}, svmh_library('choice_names')));
end
choices = values(named);
end

% An operation of the library, its refusal raised in svmh_fit's name.
function r = library(varargin)
try
  r = svmh_library(varargin{:});
catch err
  error(err.identifier, 'svmh_fit: %s', svmh_library_message(err.message));
end
end

% The chains on worker processes (SVMH_MANY), the fit made ready by the
% library first, so that every refusal is the library's as without workers.
function r = on_workers(data, date_texts, request, model, workers, quiet, opts)
r = library('prepare_fit', data, date_texts, request);
series = r.y;
if ~isempty(model)
  series = r.returns;  % returns_chain remakes the design from them
end
results = svmh_many(series, r.settings, double(opts.iter), double(opts.burn), double(opts.thin), ...
                    r.seeds, 'workers', workers, 'kernel', r.kernel, 'quiet', quiet, ...
                    'model', model, 'threads', opts.threads, 'choices', request.values);
failed = find(~[results.ok], 1);
if ~isempty(failed)
  error(results(failed).identifier, 'svmh_fit: %s', svmh_library_message(results(failed).message));
end
r.param_draws = vertcat(results.param_draws);
r.chain = repelem((1:numel(results))', size(results(1).param_draws, 1));
[r.path_draws, r.path_chain, r.last_h, r.h0, r.scales] = kept_of(results, request);
r.threads = results(1).threads;
end

% What the fit keeps of the workers' whole paths: the rows 1, N + 1, ... of
% each chain, or h_T alone; h_T and h_1 of every draw. The workers keep no
% scales (svmh:badArgument).
function [h, path_chain, last_h, h0, scales] = kept_of(results, request)
keep = request.keep;
if iscell(keep)
  keep = strjoin(keep, ',');
end
if any(strcmp(strsplit(keep, ','), 'scales'))
  error('svmh:badArgument', ['svmh_fit: ''keep'', ''scales'' is kept by the chains in this ' ...
        'process only: drop ''workers''']);
end
h = [];
path_chain = [];
for c = 1:numel(results)
  rows = 1:request.thin_paths:size(results(c).path_draws, 1);
  kept = results(c).path_draws(rows, :);
  if strcmp(request.paths, 'last')
    kept = kept(:, end);
  end
  h = [h; kept];
  path_chain = [path_chain; repmat(c, numel(rows), 1)];
end
all_paths = vertcat(results.path_draws);
last_h = all_paths(:, end);
h0 = [];
if any(strcmp(strsplit(keep, ','), 'h0'))
  h0 = all_paths(:, 1);
end
scales = [];
end

% The dates given: none, or one a value, none missing and each after the one
% before (svmh:badDates), as numbers.
function dates = series_dates(dates, n)
if isempty(dates)
  dates = [];
  return;
end
if isnumeric(dates) && isreal(dates)
  try
    svmh_library('check_dates', double(dates(:)), '''dates''');
  catch err
    error(err.identifier, 'svmh_fit: %s', svmh_library_message(err.message));
  end
end
dates = svmh_check_option('svmh_fit', 'dates', double(dates(:)), 'axis', n);
end

% The model on the returns as svmh_library takes it: the words and flag as
% given (the library refuses bad words by name), the regressors as a matrix
% with their names and their dates' texts, which the library checks against
% the returns'.
function model = model_choice(opts)
model = svmh_model_words('svmh_fit', opts);
[values, names, table_dates] = svmh_regressor_values('svmh_fit', 'regressors', opts.regressors);
model.regressors = values;
model.regressor_names = names;
if ~isempty(table_dates)
  model.regressor_dates = table_dates;
end
end
