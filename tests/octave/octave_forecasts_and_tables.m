function octave_forecasts_and_tables(prices_file, y_file, svmh_binary)
% svmh_predict, svmh_vol_table, svmh_quantiles, svmh_log_squared and
% svmh_fit's defaults are the library's: values by hand on small fixtures,
% the chi-square law for k other than 1, and the tool's bits for the same
% draws, forecast seed and k.
work = tempname();
mkdir(work);
cleanup = onCleanup(@() confirm_and_remove(work));

% The quantile rule: linear at 1 + (n-1)p, NaN after the numbers.
q = svmh_quantiles([(1:10)', [NaN; (2:10)']], [0.05 0.5 0.95]);
assert(q(:, 1), [1.45; 5.5; 9.55], -1e-15);
assert(q(1:2, 2), [2.45; 6.5], -1e-15);  % 2..10 with NaN last: the 95% is NaN
assert(isnan(q(3, 2)));

% The volatility table on five draws of two times, by hand (annualize 9: x 3).
v = [10 1; 1 1; 3 5; 4 2; 2 1];
tab = svmh_vol_table(2 * log(v), 'annualize', 9, 'dates', [730000; 730001]);
assert(fieldnames(tab)', {'date', 'vol_q05', 'vol_q50', 'vol_q95'});
assert(tab.date, [730000; 730001]);
assert([tab.vol_q05, tab.vol_q50, tab.vol_q95], 3 * [1.2 3 8.8; 1 1 4.4], -1e-12);
svmh_vol_table(2 * log(v), 'annualize', 9, 'dates', [730000; 730001], 'file', fullfile(work, 'v.csv'));
lines = strsplit(fileread(fullfile(work, 'v.csv')), "\n");
assert(lines{1}, 'date,vol_q05,vol_q50,vol_q95');
assert(strncmp(lines{2}, [datestr(730000, 'yyyy-mm-dd') ','], 11));

% The forecast table of a fixed small draw, every column by hand: day 1's
% volatilities 1 2 3 4 10 (mean 4, median 3), day 2's 1 1 1 2 5; returns
% -3 10 0 2 -1 and 0.5 0 0 0 -4; annualize 4 doubles the volatilities.
vol = [3 5; 10 1; 1 1; 4 1; 2 2];
r = [-3 0.5; 10 0; 0 0; 2 0; -1 -4];
[f, csv] = svmh_library('forecast_table', 2 * log(vol), r, 4);
assert(f.step, [1 2]);
assert(f.vol_mean, [8 4], -1e-12);
assert(f.vol_q05, [2.4 2], -1e-12);
assert(f.vol_q50, [6 2], -1e-12);
assert(f.vol_q95, [17.6 8.8], -1e-12);
assert(f.return_q05, [-2.6 -3.2], -1e-12);
assert(f.return_q95, [8.4 0.4], -1e-12);
assert(strsplit(csv, "\n"){1}, 'step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95');

% svmh_predict gives the library's table of its own draws, field by field.
p = [0.9 -0.5 0.3; 0.5 0 0.2; 0.99 1 0.1];
f = svmh_predict(p, [0 1; 0 -1; 0 2], 4, 'seed', 11, 'annualize', 252, 'k', 3);
g = svmh_library('forecast_table', f.h, f.returns, 252);
for name = fieldnames(g)'
  assert(isequal(f.(name{1}), g.(name{1})), name{1});
end
assert([f.seed, f.annualize], [11 252]);
[h, returns] = svmh_library('forecast', p, [1; -1; 2], 4, 3, 11);
assert(isequal(f.h, h) && isequal(f.returns, returns));

% The chi-square law of exp(-h) r^2 for k other than 1: mean k, variance 2k
% (whose estimate has variance (8k^2 + 48k)/n), and a symmetric return.
n = 100000;
for k = [4 0.5]
  f = svmh_predict(repmat([0.9 -0.5 0.3], n, 1), repmat(1.2, n, 1), 2, 'k', k, 'seed', 7);
  x = f.returns(:, 2) .^ 2 ./ exp(f.h(:, 2));
  assert(abs(mean(x) - k) / sqrt(2 * k / n) < 4.5, sprintf('k %g: mean %g', k, mean(x)));
  assert(abs(var(x) - 2 * k) / sqrt((8 * k ^ 2 + 48 * k) / n) < 4.5, sprintf('k %g: var %g', k, var(x)));
  assert(abs(mean(f.returns(:, 2) > 0) - 0.5) / sqrt(0.25 / n) < 4.5);
end

% The tool on y with k = 4 and its default forecast seed (~1): the raw draws
% forecast with the run default's seed, and the volatility table's bytes.
y = load(y_file)(1:300);
series = fullfile(work, 'y.txt');
fid = fopen(series, 'w');
fprintf(fid, '%.17g\n', y);
fclose(fid);
run = '--quiet --k 4 --iter 300 --burn 100 --thin 2 --annualize 252 --predict 5';
tool(svmh_binary, sprintf(['%s --predict-out "%s/f.csv" --predict-draws "%s/fd.csv" --vol-out "%s/v.csv" ' ...
                           '--params-out "%s/p.csv" --paths-out "%s/h.csv" "%s"'], ...
                          run, work, work, work, work, work, series));
p = dlmread(fullfile(work, 'p.csv'), ',', 1, 0);
h = dlmread(fullfile(work, 'h.csv'), ',', 1, 0);
f = svmh_predict(p, h, 5, 'k', 4, 'annualize', 252);
assert(f.seed, -2);
assert_same_forecast(f, work);
svmh_vol_table(h, 'annualize', 252, 'file', fullfile(work, 'v_octave.csv'));
assert(fileread(fullfile(work, 'v_octave.csv')), fileread(fullfile(work, 'v.csv')));

% A fit of prices with two chains and k = 4: its forecast with the fit's
% seed (~5) is the tool's --predict, and its table the tool's --vol-out.
data = dlmread(prices_file, ',', 1, 0)(1:301, :);
fit = svmh_fit(data(:, 2), 'input', 'prices', 'dates', data(:, 1), 'k', 4, 'seed', 5, ...
               'chains', 2, 'iter', 300, 'burn', 100, 'thin', 2, 'quiet', true);
prices = fullfile(work, 'prices.csv');
fid = fopen(prices, 'w');
fprintf(fid, 'time,DAX\n');
fprintf(fid, '%.17g,%.17g\n', data(:, 1:2)');
fclose(fid);
tool(svmh_binary, sprintf(['%s --prices --seed 5 --chains 2 --predict-out "%s/f.csv" ' ...
                           '--predict-draws "%s/fd.csv" --vol-out "%s/v.csv" --params-out "%s/p.csv" "%s"'], ...
                          run, work, work, work, work, prices));
assert(typecast(dlmread(fullfile(work, 'p.csv'), ',', 1, 1)(:), 'uint64'), typecast(fit.param_draws(:), 'uint64'));
f = svmh_predict(fit, 5, 'annualize', 252);
assert(f.seed, -6);
assert_same_forecast(f, work);
tab = svmh_vol_table(fit, 'annualize', 252);
assert(typecast([tab.vol_q05, tab.vol_q50, tab.vol_q95](:), 'uint64'), ...
       typecast(dlmread(fullfile(work, 'v.csv'), ',', 1, 1)(:), 'uint64'));

% svmh_fit's run by default is the shared table's.
c = svmh_library('shared_constants');
assert([c.n_iter c.n_burn c.n_thin c.seed c.chains c.price_scale], [22000 2000 20 1 1 100]);
fit = svmh_fit(y(1:40), 'input', 'y', 'quiet', true);
assert([fit.n_iter fit.n_burn fit.n_thin fit.seed fit.chains], [c.n_iter c.n_burn c.n_thin c.seed c.chains]);
assert(size(fit.param_draws), [(c.n_iter - c.n_burn) / c.n_thin, 3]);
assert(svmh_settings(), svmh_library('default_settings'));

% svmh_log_squared's refusals carry the library's identifiers.
assert_error_id(@() svmh_log_squared([1e200; -1e200]), 'svmh:badReturns');
assert_error_id(@() svmh_log_squared([2; 2; 2]), 'svmh:badOffset');
assert_error_id(@() svmh_log_squared([1; 0; -1], 'demean', false, 'offset', 0), 'svmh:badOffset');
assert_error_id(@() svmh_fit([1; 2; 0], 'input', 'prices'), 'svmh:badSeries');
printf('octave_forecasts_and_tables: passed\n');
end

% The forecast's draws of h and its table, those of the tool in `work`, bit for bit.
function assert_same_forecast(f, work)
same = @(a, b) isequal(size(a), size(b)) && isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64'));
assert(same(f.h, dlmread(fullfile(work, 'fd.csv'), ',', 1, 0)), 'the draws of h differ from the tool''s');
t = dlmread(fullfile(work, 'f.csv'), ',', 1, 0);
mine = [f.step; f.vol_mean; f.vol_q05; f.vol_q50; f.vol_q95; f.return_q05; f.return_q95]';
risk = zeros(size(f.var, 1), 2 * size(f.var, 2));  % var_A, es_A a level
risk(:, 1:2:end) = f.var;
risk(:, 2:2:end) = f.es;
mine = [mine, risk];
assert(same(mine, t), 'the forecast table differs from the tool''s');
end

function tool(svmh_binary, args)
[status, out] = system(sprintf('"%s" %s', svmh_binary, args));
assert(status == 0, '%s', out);
end

function confirm_and_remove(folder)
confirm_recursive_rmdir(false);
rmdir(folder, 's');
end
