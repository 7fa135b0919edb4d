function r = svmh_roll(data, varargin)
% SVMH_ROLL  Rolling forecasts out of sample, scored day by day.
%
%   r = svmh_roll(returns, 'from', 500)
%   r = svmh_roll(prices, 'input', 'prices', 'dates', d, 'from', '1995-01-02', 'step', 5)
%   r = svmh_roll(returns, 'from', 250, 'window', 250, 'horizon', 5, 'tails', 't')
%   r = svmh_roll(y, 'input', 'y', 'from', 300, 'workers', 4, 'out', 'roll.csv')
%
%   For each origin t = from, from + step, ... (up to 'to'), fits the model
%   to the days up to t, forecasts the next 'horizon' days and scores what
%   was then realised: the log predictive density (from every stored draw's
%   exact law of the day given its forecast volatility), the CRPS, the PIT
%   and whether the 5-95% band covered it. Under the model on y the score is
%   of the demeaned return (the return less the window's mean), or of y
%   itself with 'input', 'y'; under a model on the returns, of the return.
%   Each origin is a fit of its own: mu_init from its window (unless given
%   by name), its seed from 'seed' and t, so that an origin run alone gives
%   the same bits as among the others, on threads or on workers. The
%   numbers and the table are those of svmh --roll-from with the same
%   options, bit for bit. Options:
%     'from'     the first origin: a day's number (from 1), or a date of the
%                series (a value of 'dates', or its text as SVMH_DATE_TEXT
%                writes it: '1995-01-02' for a datenum)
%     'to'       the last origin at most, as 'from' [the day before the last]
%     'step'     days between origins [1]
%     'window'   fit on the last W days up to each origin [0: all of them]
%     'horizon'  days scored after each origin [1]
%     'threads'  origins fitted at a time, each in a thread of its own, 1 to
%                1024 [one a processor], each origin's chains on one; the
%                progress "origins done 5/172, about 3 min left" is shown as
%                they end, and Ctrl-C stops the run
%     'workers'  1; more runs the origins in that many processes (Octave's
%                parallel package, as SVMH_MANY), each origin alone, for the
%                same bits
%     'out'      a file for the table, written whole or not at all, as the
%                tool writes its files
%     'risk_levels'  the levels of each day's value at risk and expected
%                shortfall, each in (0, 0.5), increasing; [] for none
%                [0.01 0.05, as svmh --risk-levels]
%   and those of SVMH_FIT: 'input' ('returns', 'prices' or 'y'), 'scale',
%   'dates', 'name', 'iter', 'burn', 'thin', 'seed', 'chains', 'kernel',
%   'quiet', a model on the returns ('tails', 'leverage', 'mean',
%   'regressors'; its priors the defaults), settings by name
%   (SVMH_SETTINGS) and the law of sigma2 and held parameters ('fix',
%   'sigma2_prior', 'sigma2_B', 'h0_scale'), as SVMH_FIT takes them. With 'regressors' (a row a day of the whole series)
%   each origin's days ahead take the regressors' rows of those days: a
%   forecast conditional on them, which r.conditional_on ('the fit''s
%   regressors') and the table's last column conditional_on say. A NaN
%   return of a model on the returns is a missing day: it is not scored.
%
%   r is a struct: the columns origin, step (the day ahead), log_score,
%   crps, pit and covered, a row an origin and day ahead (NaN on a missing
%   day), and date (the scored day's, from 'dates') where dates are given;
%   where the law is of a return and there are risk levels, realised (the
%   value scored), risk_levels, and var, es, tail_sd and hit, a row a day
%   and a column a level: the value at risk (the law's a-quantile, a loss
%   negative), the expected shortfall (the law's mean below it), the
%   standard deviation below it and 1 where the realised value fell at or
%   below the var; table, the text of the table (header origin,step,
%   log_score,crps,pit,covered, its risk columns, [,date], as svmh
%   --roll-out writes it); and what was asked: name,
%   input, dates, model ([] for the model on y), request (from, to, step,
%   window, horizon as given, and origins), settings, choices (the
%   choices given, a cell {name, value, ...}), n_iter, n_burn,
%   n_thin, seed, chains, kernel, version and created. SVMH_COMPARE
%   compares several; SVMH_ROLL_PLOT draws them.
%
%   See also SVMH_FIT, SVMH_COMPARE, SVMH_ROLL_PLOT.

c = svmh_library('shared_constants');
model_options = {'tails', 'leverage', 'mean', 'regressors'};
refused_options = {'nu_rate', 'nu_init', 'rho_a', 'rho_b', 'rho_init', 'beta_mean', 'beta_var'};
defaults = struct('from', [], 'to', [], 'step', 1, 'window', 0, 'horizon', 1, 'threads', [], ...
                  'workers', 1, 'out', '', 'input', 'returns', 'scale', c.price_scale, ...
                  'iter', c.n_iter, 'burn', c.n_burn, 'thin', c.n_thin, 'seed', c.seed, ...
                  'chains', c.chains, 'kernel', 'single', 'quiet', false, 'dates', [], 'name', '', ...
                  'risk_levels', []);
for name = [model_options, refused_options]
  defaults.(name{1}) = [];
end
[own_args, setting_args] = svmh_split_options('svmh_roll', defaults, varargin);
opts = svmh_options('svmh_roll', defaults, own_args);
given = @(names) any(cellfun(@(n) any(strcmpi(n, own_args(1:2:end))), names));
for name = refused_options
  if given(name)
    why = 'a roll''s model on the returns takes the priors'' defaults';
    error('svmh:badArgument', 'svmh_roll: ''%s'': %s', name{1}, why);
  end
end
asked = given(model_options);
kernel = svmh_check_option('svmh_roll', 'kernel', opts.kernel, 'kernel');
quiet = svmh_check_option('svmh_roll', 'quiet', opts.quiet, 'flag');
chains = svmh_check_option('svmh_roll', 'chains', opts.chains, 'chains');
workers = svmh_check_option('svmh_roll', 'workers', opts.workers, 'count');
threads = 0;  % a processor each
if ~isempty(opts.threads)
  threads = svmh_check_option('svmh_roll', 'threads', opts.threads, 'threads');
end
out = opts.out;
if ~isempty(out)
  out = svmh_check_option('svmh_roll', 'out', out, 'file');
end
if ~(ischar(opts.input) && any(strcmp(opts.input, {'returns', 'prices', 'y'})))
  error('svmh:badArgument', 'svmh_roll: ''input'' must be ''returns'', ''prices'' or ''y''');
end
if asked
  if strcmp(opts.input, 'y')
    error('svmh:badModel', ['svmh_roll: ''tails'', ''leverage'' and ''mean'' model the returns ' ...
          'themselves: they need ''input'' ''returns'' or ''prices'', not ''y''']);
  end
  if given({'kernel'}) && strcmp(kernel, 'single')
    error('svmh:badModel', ['svmh_roll: ''tails'', ''leverage'' and ''mean'' are sampled by the ' ...
          'block kernel only: drop ''kernel'', ''single''']);
  end
  kernel = 'block';
end
opts.name = svmh_check_option('svmh_roll', 'name', opts.name, 'text');
scale = svmh_check_option('svmh_roll', 'scale', opts.scale, 'positive');
seed = opts.seed;
if ~(isnumeric(seed) && isreal(seed) && isscalar(seed) && seed == fix(seed) && ...
     seed >= -2^31 && seed <= 2^31 - 1)
  error('svmh:badArgument', 'svmh_roll: ''seed'' must be one whole number from -2^31 to 2^31 - 1');
end
% A missing price (NaN) is a missing day of a model on the returns.
[values, dates] = svmh_series_values('svmh_roll', data, opts.dates, opts.input, scale, asked);
date_texts = {};
if ~isempty(dates)
  date_texts = svmh_date_text(dates);
end
model = [];
if asked
  model = svmh_model_words('svmh_roll', opts);
  if ~isempty(opts.regressors)
    [x, names, x_dates] = svmh_regressor_values('svmh_roll', 'regressors', opts.regressors);
    model.regressors = x;
    model.regressor_names = names;
    if ~isempty(x_dates)
      model.regressor_dates = x_dates;
    end
  end
end
% Settings without the series: each window sets mu_init from its own days
% unless it is given by name. The choices (fix, sigma2_prior, ...) go to the
% library apart, as svmh_fit gives them.
is_choice = false(size(setting_args));
for i = 1:2:numel(setting_args)
  is_choice(i:i + 1) = ischar(setting_args{i}) && ...
                       any(strcmp(setting_args{i}, svmh_library('choice_names')));
end
choices = setting_args(is_choice);
setting_args = setting_args(~is_choice);
try
  settings = svmh_settings(setting_args{:});
catch err
  error(err.identifier, 'svmh_roll: %s', regexprep(err.message, '^svmh_settings: ', ''));
end
series = struct('values', values, 'values_are_y', strcmp(opts.input, 'y'), 'dates', {date_texts});
fit = struct('settings', settings, 'given', {setting_args(1:2:end)}, 'n_iter', number(opts.iter), ...
             'n_burn', number(opts.burn), 'n_thin', number(opts.thin), 'seed', double(seed), ...
             'chains', chains, 'kernel', kernel, 'model', model, 'choices', {choices});
if given({'risk_levels'})  % else the library's levels
  fit.risk_levels = opts.risk_levels;
end
request = struct('from', origin_text('from', opts.from, dates), ...
                 'to', origin_text('to', opts.to, dates), 'step', number(opts.step), ...
                 'window', number(opts.window), 'horizon', number(opts.horizon));
origins = call_library('roll_origins', series, fit, request);
n = numel(origins);
if workers > 1 && n > 1 && svmh_parallel_available()
  rows = on_workers(series, fit, request, origins, workers, quiet);
  table = call_library('roll_table', rows, date_texts);
else
  progress = 0;
  if ~quiet
    progress = 1 + svmh_output_is_terminal();  % a line each, or one line redrawn
  end
  [rows, table] = call_library('roll', series, fit, request, threads, progress);
end
if ~isempty(out)
  svmh_write_file('svmh_roll', out, table);
end
r = struct('name', opts.name, 'input', opts.input, 'origin', rows.origin, 'step', rows.step, ...
           'log_score', rows.log_score, 'crps', rows.crps, 'pit', rows.pit, 'covered', rows.covered);
if ~isempty(dates)
  r.date = dates(rows.origin + rows.step);  % the scored day's
end
for name = {'realised', 'risk_levels', 'var', 'es', 'tail_sd', 'hit'}
  if isfield(rows, name{1})
    r.(name{1}) = rows.(name{1});
  end
end
r.table = table;
if ~isempty(model) && isfield(model, 'regressors')
  r.conditional_on = 'the fit''s regressors';  % each origin's days ahead given theirs
end
r.dates = dates;
r.model = model;
r.request = struct('from', opts.from, 'to', opts.to, 'step', opts.step, 'window', opts.window, ...
                   'horizon', opts.horizon, 'origins', origins);
r.settings = settings;
r.choices = choices;
r.n_iter = opts.iter;
r.n_burn = opts.burn;
r.n_thin = opts.thin;
r.seed = double(seed);
r.chains = chains;
r.kernel = kernel;
r.version = svmh_version();
r.created = datestr(now, 31);
end

% The origins on worker processes, each origin alone (SVMH_ROLL_ORIGIN), the
% origins done counted in the library's words as they arrive; the first
% failure in the origins' order raised once all have ended.
function rows = on_workers(series, fit, request, origins, workers, quiet)
n = numel(origins);
count = [];
if ~quiet
  printf('svmh_roll: %d origins on %d workers\n', n, min(workers, n));
  count = @(done, seconds) ['svmh_roll: ' svmh_library('roll_progress_text', done, n, seconds)];
end
job = @(i) svmh_roll_origin(series, fit, request, origins(i));
cells = svmh_on_workers('svmh_roll', workers, job, n, count);
results = [cells{:}];
failed = find(~[results.ok], 1);
if ~isempty(failed)
  error(results(failed).identifier, 'svmh_roll: %s', svmh_library_message(results(failed).message));
end
for o = results
  if ~isempty(o.warning)
    warning('svmh:nonFiniteDraws', '%s', o.warning);
  end
end
rows = struct();
for name = {'origin', 'step', 'log_score', 'crps', 'pit', 'covered'}
  rows.(name{1}) = vertcat(results.(name{1}));
end
if isfield(results, 'risk_levels')
  rows.risk_levels = results(1).risk_levels;
  for name = {'realised', 'var', 'es', 'tail_sd', 'hit'}
    rows.(name{1}) = vertcat(results.(name{1}));
  end
end
end

% An origin as the library takes it: a text, a day's number or a date of the
% series as SVMH_DATE_TEXT writes the series' dates; [] (for 'to') the default.
function text = origin_text(name, v, dates)
if isempty(v) && (ischar(v) || isnumeric(v))
  if strcmp(name, 'from')
    error('svmh:badArgument', ['svmh_roll: give ''from'', the first origin: a day''s number or ' ...
          'a date of the series']);
  end
  text = '';
elseif ischar(v) && rows(v) == 1
  text = v;
elseif isnumeric(v) && isreal(v) && isscalar(v)
  if isempty(dates)
    text = sprintf('%.10g', double(v));
  else
    text = svmh_date_text(double(v)){1};
  end
else
  error('svmh:badArgument', ['svmh_roll: ''%s'' must be a day''s number or a date of the series ' ...
        '(a value of ''dates'' or its text)'], name);
end
end

% A number as the library takes it (refused there, by name, when it is not one).
function v = number(v)
if isnumeric(v) || islogical(v)
  v = double(v);
end
end

function varargout = call_library(varargin)
try
  [varargout{1:nargout}] = svmh_library(varargin{:});
catch err
  error(err.identifier, 'svmh_roll: %s', svmh_library_message(err.message));
end
end
