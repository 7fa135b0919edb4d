function octave_returns_model(svmh_binary)
% svmh_fit on a model of the returns themselves: the draws, summary and
% forecast are the tool's for the same options and seed, bit for bit; the
% record survives save and load; the tables and plots take it; and what the
% model cannot take is refused with its identifier, by svmh_fit and by the
% library's operation alike.

folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(folder, 's'));
T = 40;
r = fixture_returns(T);
dates = datenum(2024, 1, 1) + (0:T - 1)';
X = [sin(0.3 * (0:T - 1)'), mod((0:T - 1)', 5)];
series = write_text(fullfile(folder, 'r.csv'), returns_table(r, dates));
table = write_text(fullfile(folder, 'x.csv'), regressor_table(X, dates, {'wave', 'week day'}));
controls = {'seed', 3, 'iter', 120, 'burn', 20, 'thin', 2, 'quiet', true};

% t errors, an AR(1) mean and a table of regressors, three chains, missing
% days: the tool's draws and summary, from a CSV table and from a struct.
tool = run_tool(svmh_binary, folder, ['--returns --tails t --mean ar1 --regressors "' table ...
                '" --chains 3 --seed 3 --iter 120 --burn 20 --thin 2 --summary'], series);
fit = svmh_fit(r, 'dates', dates, 'tails', 't', 'mean', 'ar1', 'regressors', table, ...
               'chains', 3, controls{:});
assert(fit.parameter_names, {'phi', 'mu', 'sigma', 'nu', 'beta_0', 'beta_1', 'beta_2', 'beta_3'});
assert(fit.beta_terms, {'constant', 'previous return', 'wave', 'week day'});
assert(strcmp(fit.kernel, 'block'));
same_draws_as_tool(fit, tool, 3);
as_struct = svmh_fit(r, 'dates', dates, 'tails', 't', 'mean', 'ar1', 'chains', 3, controls{:}, ...
                     'regressors', struct('values', X, 'names', {{'wave', 'week day'}}, 'dates', dates));
assert(isequal(as_struct.param_draws, fit.param_draws) && isequal(as_struct.path_draws, fit.path_draws));
% On worker processes (Octave's parallel package), where it is installed.
if ~isempty(ver('parallel'))
  on_workers = svmh_fit(r, 'dates', dates, 'tails', 't', 'mean', 'ar1', 'regressors', table, ...
                        'chains', 3, 'workers', 3, controls{:});
  assert(isequal(on_workers.param_draws, fit.param_draws) && isequal(on_workers.path_draws, fit.path_draws));
end
% The table and the betas' line are the tool's; its warnings come as Octave's.
% (The short chains' warnings are expected, and kept quiet here.)
quiet_warnings = warning();
warning('off', 'svmh:lowESS');
warning('off', 'svmh:highRhat');
said = evalc('summary = svmh_summary(fit);');
warning(quiet_warnings);
assert(said, regexprep(tool.out, 'warning: [^\n]*\n', ''));
assert({summary(4:8).name}, {'nu', 'beta_0', 'beta_1', 'beta_2', 'beta_3'});
assert(all(isfinite([summary.rhat, summary.ess_bulk, summary.ess_tail])));
assert(~isempty(strfind(said, ...
       "the mean x_t' beta: beta_0 constant, beta_1 previous return, beta_2 wave, beta_3 week day\n")));

% Leverage with a constant mean: rho's column after sigma, the tool's draws.
tool = run_tool(svmh_binary, folder, '--returns --leverage --mean constant --chains 2 --seed 6 --iter 80 --burn 10 --thin 2', series);
fit_l = svmh_fit(r, 'dates', dates, 'leverage', true, 'mean', 'constant', 'chains', 2, 'seed', 6, ...
                 'iter', 80, 'burn', 10, 'thin', 2, 'quiet', true);
assert(fit_l.parameter_names, {'phi', 'mu', 'sigma', 'rho', 'beta_0'});
same_draws_as_tool(fit_l, tool, 2);
assert(all(abs(fit_l.param_draws(:, 4)) < 1));
% Held parameters and the gamma law of sigma2, given as texts: the tool's
% draws, the held columns at their values.
tool = run_tool(svmh_binary, folder, ['--returns --tails t --leverage --fix nu=6,mu=-0.5 ' ...
                '--sigma2-prior gamma --sigma2-B 0.2 --seed 6 --iter 80 --burn 10 --thin 2'], series);
fit_h = svmh_fit(r, 'dates', dates, 'tails', 't', 'leverage', true, 'fix', 'nu=6,mu=-0.5', ...
                 'sigma2_prior', 'gamma', 'sigma2_B', 0.2, 'seed', 6, 'iter', 80, 'burn', 10, ...
                 'thin', 2, 'quiet', true);
same_draws_as_tool(fit_h, tool, 1);
assert(all(fit_h.param_draws(:, 2) == -0.5) && all(fit_h.param_draws(:, 4) == 6));
check_refusal(@() svmh_fit(r, 'fix', 'mu=0,mu=1', 'quiet', true), 'svmh:badSetting', ...
              'svmh_fit: ''fix'' holds mu twice: give it once');
assert(fit_h.choices, {'fix', 'nu=6,mu=-0.5', 'sigma2_prior', 'gamma', 'sigma2_B', 0.2});
% The held parameters warn of no effective sample size; the others still do.
lastwarn('');
warning('on', 'svmh:lowESS');
svmh_summary(fit_h, 'quiet', true);
warning('off', 'svmh:lowESS');
low = lastwarn();
assert(~isempty(strfind(low, 'for phi, sigma, rho')) && isempty(regexp(low, '\<(mu|nu)\>', 'once')));
% On worker processes the choices (and a prior by name) reach every chain:
% the draws of the chains run here, for this model and for the model on y
% under either kernel.
if ~isempty(ver('parallel'))
  run = {'chains', 2, 'seed', 6, 'iter', 80, 'burn', 10, 'thin', 2, 'quiet', true};
  y = log(r(~isnan(r)) .^ 2 + 0.01);
  held = {{r, 'dates', dates, 'tails', 't', 'leverage', true, 'fix', 'nu=6,mu=-0.5', ...
           'sigma2_prior', 'gamma', 'sigma2_B', 0.2, 'rho_a', 8}
          {y, 'input', 'y', 'fix', 'phi=0.9', 'sigma2_prior', 'gamma', 'h0_scale', 3}
          {y, 'input', 'y', 'kernel', 'block', 'fix', 'sigma=0.3', 'h0_scale', 3}};
  for i = 1:numel(held)
    here = svmh_fit(held{i}{:}, run{:});
    there = svmh_fit(held{i}{:}, run{:}, 'workers', 2);
    assert(isequal(there.param_draws, here.param_draws) && ...
           isequal(there.path_draws, here.path_draws), 'case %d: the workers'' draws differ', i);
  end
end

% The missing days of prices: a missing price leaves both its returns
% missing, and under an AR(1) mean the day after each missing return has none.
prices = 100 * exp(cumsum([0; r(~isnan(r))] / 100));
prices(12) = NaN;
price_file = write_text(fullfile(folder, 'prices.csv'), returns_table(prices, datenum(2024, 3, 1) + (0:numel(prices) - 1)'));
tool = run_tool(svmh_binary, folder, '--prices --mean ar1 --seed 4 --iter 60 --burn 10 --thin 1', price_file);
fit_p = svmh_fit(prices, 'input', 'prices', 'mean', 'ar1', 'seed', 4, 'iter', 60, 'burn', 10, ...
                 'thin', 1, 'quiet', true);
assert(find(isnan(fit_p.returns))', [11 12]);
d = svmh_library('returns_design', fit_p.returns, fit_p.model);
assert(find(isnan(d.returns))', [1 11 12 13]);
same_draws_as_tool(fit_p, tool, 1);

% Save and load keep the model; the forecast of t errors and an AR(1) mean
% from the loaded record is the tool's --predict-out for the same draws.
tool = run_tool(svmh_binary, folder, ['--returns --tails t --mean ar1 --chains 2 --seed 5 --iter 90 ' ...
                '--burn 10 --thin 2 --predict 4 --annualize 252 --predict-out "' ...
                fullfile(folder, 'f.csv') '"'], series);
fit = svmh_fit(r, 'dates', dates, 'tails', 't', 'mean', 'ar1', 'chains', 2, 'seed', 5, 'iter', 90, ...
               'burn', 10, 'thin', 2, 'quiet', true);
same_draws_as_tool(fit, tool, 2);
saved = fullfile(folder, 'fit.mat');
save(saved, 'fit');
loaded = load(saved);
assert(isequaln(loaded.fit, fit));  % NaN on the missing days
f = svmh_predict(loaded.fit, 4, 'annualize', 252);
[~, csv] = svmh_library('forecast_table', f.h, f.returns, 252);
% The tool's table is the library's, then var_A and es_A a level.
written = strsplit(fileread(fullfile(folder, 'f.csv')), "\n");
assert(written{1}, ['step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95,' ...
                    'var_0.01,es_0.01,var_0.05,es_0.05']);
assert(strjoin(regexprep(written(2:end), '(,[^,]*){4}$', ''), "\n"), ...
       regexprep(csv, '^[^\n]*\n', ''));
t = dlmread(fullfile(folder, 'f.csv'), ',', 1, 0);
assert(typecast(reshape(t(:, 8:end), [], 1), 'uint64'), ...
       typecast(reshape([f.var(:, 1), f.es(:, 1), f.var(:, 2), f.es(:, 2)], [], 1), 'uint64'));
assert(f.seed, -6);

% An AR(2) mean beside the regressors, forecast given their values on the
% days ahead: the tool's --predict-regressors table, said conditional.
ahead_dates = dates(end) + (1:3)';
ahead = write_text(fullfile(folder, 'ahead.csv'), ...
                   regressor_table([0.5 1; -1 2; 2 3], ahead_dates, {'wave', 'week day'}));
tool = run_tool(svmh_binary, folder, ['--returns --mean ar2 --regressors "' table '" --seed 5 ' ...
                '--iter 90 --burn 10 --thin 2 --predict 3 --risk-levels none --predict-regressors "' ahead ...
                '" --predict-out "' fullfile(folder, 'fc.csv') '"'], series);
fit_x = svmh_fit(r, 'dates', dates, 'mean', 'ar2', 'regressors', table, 'seed', 5, 'iter', 90, ...
               'burn', 10, 'thin', 2, 'quiet', true);
same_draws_as_tool(fit_x, tool, 1);
f = svmh_predict(fit_x, 3, 'predict_regressors', ahead);
assert(f.conditional_on, 'the given regressors');
[~, csv] = svmh_library('forecast_table', f.h, f.returns, 1);
lines = strsplit(csv, "\n");
conditional = [lines{1} ',conditional_on' sprintf("\n%s,given regressors", lines{2:end - 1}) "\n"];
assert(conditional, fileread(fullfile(folder, 'fc.csv')));
as_struct = svmh_predict(fit_x, 3, 'predict_regressors', ...
                         struct('values', [0.5 1; -1 2; 2 3], 'names', {{'wave', 'week day'}}, ...
                                'dates', ahead_dates));
assert(as_struct.returns, f.returns);
check_refusal(@() svmh_predict(fit_x, 3, 'predict_regressors', [0.5 1; -1 2]), ...
              'svmh:badRegressors', 'it has 2 rows, but the forecast of 3 days');
check_refusal(@() svmh_predict(fit_x, 3, 'predict_regressors', ...
                               struct('values', [1 2; 3 4; 5 6], 'dates', dates(end - 2:end))), ...
              'svmh:badRegressors', 'must come after the series'' last date');

% The volatility table covers every day, the missing ones too, by date.
tab = svmh_vol_table(fit, 'file', fullfile(folder, 'v.csv'));
assert(tab.date, dates);
assert(all(isfinite([tab.vol_q05; tab.vol_q50; tab.vol_q95])));
v = strsplit(strtrim(fileread(fullfile(folder, 'v.csv'))), "\n");
assert(numel(v), T + 1);
assert(strncmp(v{8}, '2024-01-07,', 11));

% Plots with a row for each parameter, traces and densities, PNG and SVG:
% a mean with a regressor of the user's, and t errors with an AR(1) mean
% and their forecast, named: a beta's title with the name on one line.
with_x = svmh_fit(r, 'tails', 't', 'mean', 'constant', 'regressors', X(:, 1), 'chains', 2, controls{:});
plots = {with_x, {}, {'trace of nu', 'posterior density of nu', 'trace of beta_1 (regressor 1)'}
         fit, {'forecast', svmh_predict(fit, 5), 'name', 'DAX'}, ...
         {'>DAX: posterior density of beta_1 (previous return)<', 'last 25 days, 5 ahead'}};
for i = 1:rows(plots)
  for ending = {'png', 'svg'}
    file = fullfile(folder, sprintf('returns_model_%d.%s', i, ending{1}));
    svmh_plot(plots{i, 1}, 'file', file, plots{i, 2}{:});
    info = dir(file);
    assert(numel(info) == 1 && info.bytes > 10000, file);
  end
  svg = fileread(file);
  for title = plots{i, 3}
    assert(~isempty(strfind(svg, title{1})), title{1});
  end
end
if getenv('SVMH_KEEP_PLOTS')
  copyfile(fullfile(folder, 'returns_model_*'), getenv('SVMH_KEEP_PLOTS'));
end

refusals(r, X, dates, table, folder);
disp('octave_returns_model: passed');
end

% Every refusal names its identifier, through svmh_fit and through the
% library's operation, before anything runs.
function refusals(r, X, dates, table, folder)
T = numel(r);
short = write_text(fullfile(folder, 'short.csv'), regressor_table(X(1:end - 1, :), dates(1:end - 1), {'a', 'b'}));
off_dates = dates;
off_dates(5) = off_dates(5) + 0.5;  % in order, but not the return's day
dated = write_text(fullfile(folder, 'dated.csv'), regressor_table(X, off_dates, {'a', 'b'}));
with_nan = X;
with_nan(9, 2) = NaN;
run = {'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true};
cases = {
  'svmh:badModel', 'must be normal or t', {'tails', 'cauchy'}
  'svmh:badModel', 'must be none, constant or ar1 .. ar10', {'mean', 'arx'}
  'svmh:badModel', 'block kernel only', {'mean', 'ar1', 'kernel', 'single'}
  'svmh:badModel', 'not ''y''', {'tails', 't', 'input', 'y'}
  'svmh:badRegressors', 'they need one row a return', {'regressors', X(1:end - 1, :)}
  'svmh:badRegressors', 'they need one row a return', {'regressors', short}
  'svmh:badRegressors', 'is dated 2024-01-05 12:00, but return 5 is dated 2024-01-05', {'regressors', dated, 'dates', dates}
  'svmh:badRegressors', 'must be finite', {'regressors', with_nan}
  'svmh:badRegressors', 'must be finite', {'regressors', [X(:, 1), Inf(T, 1)]}
  'svmh:badRegressors', 'beside the mean''s constant', {'mean', 'constant', 'regressors', [X(:, 1), 2 * ones(T, 1)]}
  'svmh:badRegressors', 'beside another constant column', {'regressors', [ones(T, 1), X(:, 1), 3 * ones(T, 1)]}
  'svmh:badRegressors', '2 columns, but 1 names', {'regressors', struct('values', X, 'names', {{'a'}})}
  'svmh:badModel', '''nu_init'' is 2, but must be a finite number > 2', {'tails', 't', 'nu_init', 2}
  'svmh:badModel', '''nu_init'' is 1.5', {'tails', 't', 'nu_init', 1.5}
  'svmh:badModel', '''nu_rate'' is 0, but must be a finite number > 0', {'tails', 't', 'nu_rate', 0}
  'svmh:badModel', '''nu_rate'' is inf, but must be finite', {'tails', 't', 'nu_rate', Inf}
  'svmh:badModel', '''beta_var'' is 0', {'mean', 'constant', 'beta_var', 0}
  'svmh:badModel', '''beta_mean'' is nan', {'mean', 'constant', 'beta_mean', NaN}
  'svmh:badModel', '''rho_init'' is 1, but must be a finite number in (-1, 1)', {'leverage', true, 'rho_init', 1}
  'svmh:badModel', '''rho_a'' is 0', {'leverage', true, 'rho_a', 0}
  'svmh:badArgument', 'belongs to a model on the returns', {'nu_rate', 0.2}
  'svmh:nonFiniteSetting', 'finite', {'tails', 't', 'phi_a', Inf}
};
for i = 1:rows(cases)
  [id, words, args] = cases{i, :};
  check_refusal(@() svmh_fit(r, run{:}, args{:}), id, words);
end
% The series itself: a return that is infinite, and too few days observed.
check_refusal(@() svmh_fit([r(1:3); Inf; r(5:end)], 'tails', 't', run{:}), 'svmh:nonFiniteSeries', 't = 4');
check_refusal(@() svmh_fit([1; NaN(T - 1, 1)], 'tails', 't', run{:}), 'svmh:shortSeries', '');
% A forecast of a mean with regressors of the user's, whose future is unknown.
fit = svmh_fit(r, 'regressors', X(:, 1), run{:});
check_refusal(@() svmh_predict(fit, 3), 'svmh:badModel', 'future regressors');
plain = svmh_fit(r, 'mean', 'constant', run{:});
check_refusal(@() svmh_predict(plain, 3, 'predict_regressors', X(1:3, 1)), 'svmh:badModel', ...
              'has no regressors');

% The operation alone refuses as completely, the settings and controls too.
s = svmh_settings();
m = struct('tails', 't', 'mean', 'ar1');
chain = @(returns, model, settings, n_iter) ...
    svmh_library('returns_chain', returns, model, settings, n_iter, 0, 1, 1);
op_cases = {
  'svmh:badRegressors', 'they need one row a return', @() chain(r, struct('regressors', X(2:end, :)), s, 10)
  'svmh:badRegressors', 'must be finite', @() chain(r, struct('regressors', with_nan), s, 10)
  'svmh:badRegressors', 'constant column twice', @() chain(r, struct('mean', 'ar1', 'regressors', 7 * ones(T, 1)), s, 10)
  'svmh:badModel', 'nu_init', @() chain(r, setfield(m, 'nu_init', 2), s, 10)
  'svmh:badModel', 'nu_rate', @() chain(r, setfield(m, 'nu_rate', -1), s, 10)
  'svmh:badModel', 'rho_b', @() chain(r, struct('leverage', true, 'rho_b', -1), s, 10)
  'svmh:badModel', 'rho_init', @() chain(r, struct('leverage', true, 'rho_init', -1), s, 10)
  'svmh:badModel', 'true or false', @() chain(r, struct('leverage', 'yes'), s, 10)
  'svmh:nonFiniteSetting', '', @() chain(r, m, setfield(s, {3}, NaN), 10)
  'svmh:nonFiniteSetting', '', @() chain(r, m, setfield(s, {9}, -Inf), 10)
  'svmh:badSettings', '', @() chain(r, m, s(1:9), 10)
  'svmh:badControl', 'n_iter', @() chain(r, m, s, NaN)
  'svmh:nonFiniteSeries', '', @() chain([r; -Inf], m, s, 10)
  'svmh:badArgument', 'no field ''tailz''', @() chain(r, struct('tailz', 't'), s, 10)
  'svmh:badArgument', '', @() svmh_library('returns_chain', r, m, s, 10, 0, 1)
};
for i = 1:rows(op_cases)
  [id, words, f] = op_cases{i, :};
  check_refusal(f, id, words);
end
end

function check_refusal(f, id, words)
try
  f();
catch err
  assert(err.identifier, id, err.message);
  assert(isempty(words) || ~isempty(strfind(err.message, words)), '%s: "%s" is not in "%s"', id, words, err.message);
  return;
end
error('expected an error %s (%s)', id, words);
end

% The fit's chains against the tool's files: its parameter draws (with the
% chain column for several) and each chain's paths.
function same_draws_as_tool(fit, tool, chains)
p = dlmread(tool.params, ',', 1, 0);
header = strtrim(fgetl_of(tool.params));
names = strjoin(fit.parameter_names, ',');
if chains > 1
  assert(header, ['chain,' names]);
  assert(p(:, 1), fit.chain);
  p = p(:, 2:end);
  for c = 1:chains
    h = dlmread(strrep(tool.paths, 'h.csv', sprintf('h.chain%d.csv', c)), ',', 1, 0);
    assert(isequal(h, fit.path_draws(fit.chain == c, :)), 'chain %d: paths differ', c);
  end
else
  assert(header, names);
  assert(isequal(dlmread(tool.paths, ',', 1, 0), fit.path_draws), 'paths differ');
end
assert(isequal(p, fit.param_draws), 'parameter draws differ');
end

function line = fgetl_of(file)
fid = fopen(file, 'r');
line = fgetl(fid);
fclose(fid);
end

% The tool's run on a series file, its draws written beside it.
function tool = run_tool(svmh_binary, folder, options, series)
tool.params = fullfile(folder, 'p.csv');
tool.paths = fullfile(folder, 'h.csv');
command = sprintf('"%s" --quiet %s --params-out "%s" --paths-out "%s" "%s"', svmh_binary, options, ...
                  tool.params, tool.paths, series);
[status, tool.out] = system(command);
assert(status == 0, '%s\n%s', command, tool.out);
end

% Returns of a drifting volatility with two missing days.
function r = fixture_returns(T)
t = (1:T)';
r = 0.4 * sin(1.7 * t) .* exp(0.5 * cos(t / 7)) + 0.1 * cos(5.3 * t);
r([7 8]) = NaN;
end

function text = returns_table(values, dates)
text = "date,r\n";
for t = 1:numel(values)
  v = '';
  if ~isnan(values(t))
    v = sprintf('%.17g', values(t));
  end
  text = [text, datestr(dates(t), 'yyyy-mm-dd'), ',', v, "\n"];
end
end

function text = regressor_table(X, dates, names)
text = ['date,', strjoin(cellfun(@(n) ['"' n '"'], names, 'UniformOutput', false), ','), "\n"];
for t = 1:rows(X)
  shown = datestr(dates(t), 'yyyy-mm-dd');
  if dates(t) ~= fix(dates(t))
    shown = datestr(dates(t), 'yyyy-mm-dd HH:MM');
  end
  text = [text, shown, sprintf(',%.17g', X(t, :)), "\n"];
end
end

function file = write_text(file, text)
fid = fopen(file, 'w');
fwrite(fid, text);
fclose(fid);
end
