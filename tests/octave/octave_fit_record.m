function octave_fit_record(prices_file, svmh_binary)
% The fit record, forecasts, the volatility table, residuals and plots, and
% their agreement with the tool's --prices, --chains and --vol-out.
data = dlmread(prices_file, ',', 1, 0);
years = data(:, 1);
dax = data(:, 2);
runs = {'iter', 600, 'burn', 100, 'thin', 2};

% A quiet fit of two chains from prices: the record, and nothing printed.
out = evalc('fit = svmh_fit(dax, ''input'', ''prices'', ''dates'', years, ''name'', ''DAX'', ''chains'', 2, ''quiet'', true, runs{:});');
assert(out, '');
assert(fit.chains, 2);
assert(fit.seeds, [1 2]);
assert(size(fit.param_draws), [500 3]);
assert(size(fit.path_draws), [500 numel(dax) - 1]);
assert(fit.chain, [ones(250, 1); 2 * ones(250, 1)]);
assert(fit.dates, years(2:end));
assert(fit.version, svmh_version());
assert(fit.returns, 100 * diff(log(dax)));
% Shown, the progress counts both chains' iterations in the library's words,
% the last line the whole run; where the output is no terminal (here, as
% evalc takes it) the first and a line at each quarter at most, and no
% carriage return.
out = evalc('svmh_fit(dax, ''input'', ''prices'', ''chains'', 2, runs{:});');
lines = strsplit(regexprep(out, '\n$', ''), "\n");
assert(lines{end}, 'svmh_fit: iterations done 1200/1200');
assert(all(cellfun(@(l) ~isempty(regexp(l, '^svmh_fit: iterations done \d+/1200(, about \d+ s left)?$', 'once')), lines)));
if ~svmh_output_is_terminal()
  assert(numel(lines) <= 5 && ~any(out == "\r"));
end
% save and load give it back whole, and it reproduces its chains.
file = [tempname() '.mat'];
save('-binary', file, 'fit');
kept = fit;
clear fit;
load(file);
delete(file);
assert(isequal(fit, kept));
for i = 1:2
  [p, h] = svmh(fit.y, fit.settings, fit.n_iter, fit.n_burn, fit.n_thin, fit.seeds(i));
  assert(isequal(p, fit.param_draws(fit.chain == i, :)) && isequal(h, fit.path_draws(fit.chain == i, :)));
end
assert_error_id(@() svmh_fit(dax, 'input', 'prices', 'phi', 0.9), 'svmh:unknownSetting');
assert_error_id(@() svmh_fit([1 2 -3], 'input', 'prices'), 'svmh:badSeries');
assert_error_id(@() svmh_fit(dax, 'input', 'levels'), 'svmh:badArgument');

% The tool on the same prices: the same chains, the same R-hat and tables.
dir_tool = tempname();
mkdir(dir_tool);
[status, out] = system(sprintf(['"%s" --quiet --prices --column dax --iter 600 --burn 100 --thin 2 ' ...
                                '--seed 1 --chains 2 --summary --annualize 252 --vol-out "%s/v.csv" ' ...
                                '--params-out "%s/p.csv" "%s"'], svmh_binary, dir_tool, dir_tool, prices_file));
assert(status == 0, '%s', out);
tool = dlmread(fullfile(dir_tool, 'p.csv'), ',', 1, 0);
assert(tool(:, 1), fit.chain);
assert(typecast(tool(:, 2:4)(:), 'uint64'), typecast(fit.param_draws(:), 'uint64'));
rows = svmh_summary(fit, 'quiet', true);
for r = rows  % each row as the tool prints it, to the digit
  mine = sprintf('%-12s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g %8.4f %8.0f %8.0f', r.name, ...
                 r.mean, r.sd, r.q05, r.q50, r.q95, r.ess, r.mcse, r.rhat, r.ess_bulk, r.ess_tail);
  assert(! isempty(strfind(out, ["\n" mine "\n"])), sprintf('%s\nnot in\n%s', mine, out));
end
tab = svmh_vol_table(fit, 'annualize', 252, 'file', fullfile(dir_tool, 'v_octave.csv'));
v = dlmread(fullfile(dir_tool, 'v.csv'), ',', 1, 1);
assert([tab.vol_q05, tab.vol_q50, tab.vol_q95], v, -1e-14);
assert(strsplit(fileread(fullfile(dir_tool, 'v.csv')), '\n'){1}, 'date,vol_q05,vol_q50,vol_q95');
assert(strsplit(fileread(fullfile(dir_tool, 'v_octave.csv')), '\n'){1}, 'date,vol_q05,vol_q50,vol_q95');
assert(tab.date, years(2:end));
confirm_recursive_rmdir(false);
rmdir(dir_tool, 's');

% Forecasts at fixed parameters: the AR(1)'s mean and variance H steps
% ahead; the user's random numbers are left as they were.
n = 100000;
phi = 0.9; mu = -0.5; sigma = 0.3; h_T = 1.2;
rng(5); expected_next = rand();
rng(5);
f = svmh_predict(repmat([phi mu sigma], n, 1), repmat(h_T, n, 1), 10, 'seed', 3);
assert(rand(), expected_next);
for H = [1 10]
  m = mu + phi ^ H * (h_T - mu);
  v = sigma ^ 2 * (1 - phi ^ (2 * H)) / (1 - phi ^ 2);
  assert(abs(mean(f.h(:, H)) - m) / sqrt(v / n) < 4.5);
  assert(abs(var(f.h(:, H)) - v) / (v * sqrt(2 / n)) < 4.5);
end
assert(abs(mean(f.returns(:, 3) .^ 2 ./ exp(f.h(:, 3))) - 1) / sqrt(2 / n) < 4.5);
assert(isequal(f, svmh_predict(repmat([phi mu sigma], n, 1), repmat(h_T, n, 1), 10, 'seed', 3)));
ff = svmh_predict(fit, 5, 'annualize', 252);
assert(size(ff.h), [500 5]);
assert(all(ff.vol_q05 < ff.vol_q50 & ff.vol_q50 < ff.vol_q95));
assert(ff.vol_q50(1) > 5 && ff.vol_q50(1) < 60);  % an annualised percent volatility

% Residuals: one a return, near standard normal; none for a fit of y.
res = svmh_residuals(fit);
assert(size(res), [numel(dax) - 1, 1]);
assert(abs(std(res) - 1) < 0.1);
fit_y = svmh_fit(fit.y, 'input', 'y', 'quiet', true, 'iter', 20, 'burn', 0, 'thin', 1);
assert_error_id(@() svmh_residuals(fit_y), 'svmh:badArgument');

% Plots in the format their names end with; none in an unknown one.
folder = tempname();
mkdir(folder);
magic = struct('png', [137 80 78 71], 'pdf', double('%PDF'), 'svg', double('<?xm'));
for ext = {'png', 'pdf', 'svg'}
  name = fullfile(folder, ['vol.' ext{1}]);
  svmh_plot(fit, 'file', name, 'forecast', ff, 'annualize', 252);
  fid = fopen(name, 'r');
  head = fread(fid, 4, 'uint8')';
  fclose(fid);
  assert(isequal(head, magic.(ext{1})), ext{1});
end
svmh_residuals(fit, 'file', fullfile(folder, 'qq.png'));
assert(exist(fullfile(folder, 'qq.png'), 'file') == 2);
assert_error_id(@() svmh_plot(fit, 'file', fullfile(folder, 'vol.jpg')), 'svmh:badArgument');
assert(exist(fullfile(folder, 'vol.jpg'), 'file') == 0);
% Without a display and without a file: svmh.png in the current folder, said.
here = pwd();
cd(folder);
back = onCleanup(@() cd(here));
said = evalc('svmh_plot(fit)');
assert(! isempty(strfind(said, fullfile(folder, 'svmh.png'))), said);
assert(exist(fullfile(folder, 'svmh.png'), 'file') == 2);
clear back;
rmdir(folder, 's');
printf('octave_fit_record: passed\n');
end
