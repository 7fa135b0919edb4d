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
%     'chains'   1; with several, svmh_summary adds R-hat and bulk/tail ESS
%   (the defaults of svmh and svmh.fit, from the library's shared table:
%   svmh_library('shared_constants'))
%     'workers'  1; processes for the chains (see SVMH_MANY)
%     'kernel'   'single' (svmh, the default) or 'block' (svmh_block)
%     'quiet'    false; true shows no progress
%     'dates'    one date a value of the input (datenum or decimal years),
%                carried into the plots and tables
%     'name'     the series' name, for titles
%
%   fit is a struct of plain values, so save('fit.mat', 'fit') and load give
%   it back whole: name, input, data, returns (the returns, [] for 'y'), y,
%   dates (one per value of y, or []), settings, n_iter, n_burn, n_thin,
%   seed, seeds, chains, kernel, version (SVMH_VERSION), created,
%   param_draws (chains stacked, n_keep * chains x 3), path_draws, and chain
%   (the chain of each row). svmh(fit.y, fit.settings, fit.n_iter,
%   fit.n_burn, fit.n_thin, fit.seeds(i)) gives chain i again, bit for bit.
%   svmh_summary(fit), svmh_plot(fit), svmh_predict(fit, H),
%   svmh_vol_table(fit) and svmh_residuals(fit) take it whole.
%
%   See also SVMH_SETTINGS, SVMH_SUMMARY, SVMH_PLOT, SVMH_PREDICT.

c = svmh_library('shared_constants');
defaults = struct('input', 'returns', 'scale', c.price_scale, 'iter', c.n_iter, 'burn', c.n_burn, ...
                  'thin', c.n_thin, 'seed', c.seed, 'chains', c.chains, 'workers', 1, ...
                  'kernel', 'single', 'quiet', false, 'dates', [], 'name', '');
[fit_args, setting_args] = split_options(defaults, varargin);
opts = svmh_options('svmh_fit', defaults, fit_args);
kernel = svmh_check_option('svmh_fit', 'kernel', opts.kernel, 'kernel');
quiet = svmh_check_option('svmh_fit', 'quiet', opts.quiet, 'flag');
chains = svmh_check_option('svmh_fit', 'chains', opts.chains, 'count');
workers = svmh_check_option('svmh_fit', 'workers', opts.workers, 'count');
if ~(ischar(opts.input) && any(strcmp(opts.input, {'returns', 'prices', 'y'})))
  error('svmh:badArgument', 'svmh_fit: ''input'' must be ''returns'', ''prices'' or ''y''');
end
opts.name = svmh_check_option('svmh_fit', 'name', opts.name, 'text');
scale = svmh_check_option('svmh_fit', 'scale', opts.scale, 'positive');
% Chain i runs with seed + i - 1, the library's rule, inside the 32-bit range.
seed = opts.seed;
try
  seeds = svmh_library('chain_seeds', seed, chains);
catch err
  error('svmh:badArgument', ['svmh_fit: ''seed'' must be one whole number with seed + chains - 1 ' ...
        'from -2^31 to 2^31 - 1 (%s)'], regexprep(err.message, '^svmh_library: ', ''));
end
seed = double(seed);
if ~isnumeric(data) || ~isreal(data) || isempty(data) || ~isvector(data)
  error('svmh:badSeries', 'svmh_fit: the series must be a non-empty real vector');
end
data = double(data(:));
dates = opts.dates;
if ~isempty(dates)
  dates = svmh_check_option('svmh_fit', 'dates', double(dates(:)), 'axis', numel(data));
end
returns = [];
switch opts.input
  case 'prices'
    try
      returns = svmh_library('returns_from_prices', data, scale);
    catch err
      error(err.identifier, 'svmh_fit: %s', err.message);
    end
    if ~isempty(dates)
      dates = dates(2:end);
    end
    y = svmh_log_squared(returns);
  case 'returns'
    returns = data;
    y = svmh_log_squared(returns);
  otherwise
    y = data;
end
settings = svmh_settings(y, setting_args{:});
results = svmh_many(y, settings, opts.iter, opts.burn, opts.thin, seeds, 'workers', workers, ...
                    'kernel', kernel, 'quiet', quiet);
failed = find(~[results.ok], 1);
if ~isempty(failed)
  error(results(failed).identifier, '%s', results(failed).message);
end
fit = struct('name', opts.name, 'input', opts.input, 'data', data, 'returns', returns, 'y', y, ...
             'dates', dates, 'settings', settings, 'n_iter', opts.iter, 'n_burn', opts.burn, ...
             'n_thin', opts.thin, 'seed', seed, 'seeds', seeds, 'chains', chains, ...
             'kernel', kernel, 'version', svmh_version(), 'created', datestr(now, 31));
fit.param_draws = vertcat(results.param_draws);
fit.path_draws = vertcat(results.path_draws);
fit.chain = repelem((1:chains)', size(results(1).param_draws, 1));
end

% The fit's own options, and the rest: the settings' names and values.
function [fit_args, setting_args] = split_options(defaults, args)
if mod(numel(args), 2) ~= 0
  error('svmh:badArgument', 'svmh_fit: options come as name-value pairs');
end
names = fieldnames(defaults);
own = false(1, numel(args));
for i = 1:2:numel(args)
  own(i:i + 1) = ischar(args{i}) && any(strcmpi(args{i}, names));
end
fit_args = args(own);
setting_args = args(~own);
end
