function octave_user_functions(prices_file)
% What a user touches besides svmh: returns in, named settings, the summary
% with effective sample sizes, the plot, and many chains at once.
prices = dlmread(prices_file, ',', 1, 1)(:, 1);
r = 100 * diff(log(prices));

% Returns in: a zero return stays finite, non-finite returns are refused.
y = svmh_log_squared(r);
assert(size(y), [numel(r) 1]);
assert(all(isfinite(y)));
d = r - mean(r);
assert(y, log(d .^ 2 + 0.001 * mean(d .^ 2)));
assert(svmh_log_squared([1; 0; -1], 'demean', false, 'offset', 0.5), log([1.5; 0.5; 1.5]));
assert_error_id(@() svmh_log_squared([1; NaN; 2]), 'svmh:nonFiniteReturns');
assert_error_id(@() svmh_log_squared([1; Inf]), 'svmh:nonFiniteReturns');

% Named settings: defaults, phi_init converted to slot 8, phi01_init accepted.
assert(svmh_settings(), [1 20 1.5 0 100 2.5 0.025 0.95 0 0.05]);
s = svmh_settings('phi_a', 10, 'mu_var', 4, 'phi_init', 0.3);
assert(s([2 5 8]), [10 4 0.65]);
assert(svmh_settings('phi01_init', 0.8)(8), 0.8);
assert_error_id(@() svmh_settings('phi', 0.9), 'svmh:unknownSetting');
assert_error_id(@() svmh_settings('mu_var', 0), 'svmh:badSetting');
assert_error_id(@() svmh_settings('phi_init', 1), 'svmh:badSetting');
assert_error_id(@() svmh_settings('phi01_init', 1.3), 'svmh:badSetting');
assert_error_id(@() svmh_settings('sigma2_rate', -1), 'svmh:badSetting');
help_text = evalc('help svmh_settings');
for name = {'k', 'phi_a', 'phi_b', 'mu_mean', 'mu_var', 'sigma2_shape', 'sigma2_rate', ...
            'phi_init', 'phi01_init', 'mu_init', 'sigma2_init'}
  assert(! isempty(regexp(help_text, ['\n\s*' name{1} '\s+\d+\s'], 'once')), ['help lacks ' name{1}]);
end

% Effective sample size on AR(1) chains: ess / N = (1 - rho) / (1 + rho).
randn('state', 42);
for rho = [0 0.5 0.9]
  x = filter(1, [1 -rho], randn(200000, 1));
  ratio = svmh_ess(x) / numel(x);
  expected = (1 - rho) / (1 + rho);
  assert(abs(ratio - expected) < 0.1 * expected, sprintf('rho %g: ess/N %.4f, expected %.4f', rho, ratio, expected));
end

% The summary on a short run: its rows, and the warning for small ESS.
[p, h] = svmh(y(1:300), s, 600, 100, 1, 3);
lastwarn('');
rows = svmh_summary(p, h, 'quiet', true, 'times', [1 300]);
assert({rows.name}, {'phi', 'mu', 'sigma', 'vol(1)', 'vol(300)'});
assert(rows(1).mean, mean(p(:, 1)), 1e-12);
assert(rows(4).q50, median(exp(h(:, 1) / 2)), 1e-12);
assert(all([rows.q05] <= [rows.q50] & [rows.q50] <= [rows.q95]));
assert(all([rows.mcse] > 0));
[~, id] = lastwarn();
if any([rows.ess] < 100)
  assert(id, 'svmh:lowESS');
end

% The plot, headless, as a PNG of sensible size.
file = [tempname() '.png'];
svmh_plot(p, h, 'file', file);
info = dir(file);
assert(info.bytes > 10000, sprintf('the plot is only %d bytes', info.bytes));
fid = fopen(file, 'r');
magic = fread(fid, 8, 'uint8')';
fclose(fid);
delete(file);
assert(magic, [137 80 78 71 13 10 26 10]);

% Four chains in parallel processes give the bits of serial calls; a failing
% chain carries its error as data.
results = svmh_many(y(1:400), s, 300, 100, 2, [11 12 13 14], 'workers', 4);
for i = 1:4
  [p, h] = svmh(y(1:400), s, 300, 100, 2, 10 + i);
  assert(results(i).ok);
  assert(typecast(results(i).param_draws(:), 'uint64'), typecast(p(:), 'uint64'));
  assert(typecast(results(i).path_draws(:), 'uint64'), typecast(h(:), 'uint64'));
end
mixed = svmh_many({y(1:400), y(1)}, s, 50, 0, 1, 5, 'workers', 2);
assert([mixed.ok], [true false]);
assert(mixed(2).identifier, 'svmh:shortSeries');
printf('octave_user_functions: passed\n');
end

function assert_error_id(f, id)
try
  f();
catch err
  assert(err.identifier, id);
  return;
end
error('no error %s was raised', id);
end
