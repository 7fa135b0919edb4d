function octave_user_functions(prices_file, svmh_binary)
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
% Starting values from the series: mu_init at the level of y less
% E[log chi-square(k)]; a value given by name wins; the other slots as without y.
log_chi2_mean = @(k) psi(k / 2) + log(2);
sy = svmh_settings(y, 'phi_a', 10);
assert(sy([1:8 10]), [1 10 1.5 0 100 2.5 0.025 0.95 0.05]);
assert(sy(9), mean(y) - log_chi2_mean(1), 1e-12);
assert(svmh_settings(y, 'k', 4)(9), mean(y) - log_chi2_mean(4), 1e-12);
assert(svmh_settings(y', 'mu_init', -3)(9), -3);
assert_error_id(@() svmh_settings([1 NaN]), 'svmh:badSeries');
assert_error_id(@() svmh_settings({1}), 'svmh:badSeries');

% The tool and the Octave functions agree to the bit: svmh --returns on the
% returns and its default start from the series are svmh_log_squared and
% svmh_settings(y). The FTSE's offset once differed in its last bit.
ftse = dlmread(prices_file, ',', 1, 1)(:, 4);
r_ftse = 100 * diff(log(ftse));
dir_tool = tempname();
mkdir(dir_tool);
fid = fopen(fullfile(dir_tool, 'r.txt'), 'w');
fprintf(fid, '%.17g\n', r_ftse);
fclose(fid);
[status, out] = system(sprintf(['"%s" --quiet --returns --iter 300 --burn 100 --thin 2 --seed 4 ' ...
                                '--params-out "%s/p.csv" --paths-out "%s/h.csv" "%s/r.txt"'], ...
                               svmh_binary, dir_tool, dir_tool, dir_tool));
assert(status == 0, '%s', out);
y_ftse = svmh_log_squared(r_ftse);
[p_ftse, h_ftse] = svmh(y_ftse, svmh_settings(y_ftse), 300, 100, 2, 4);
assert(typecast(dlmread(fullfile(dir_tool, 'p.csv'), ',', 1, 0)(:), 'uint64'), typecast(p_ftse(:), 'uint64'));
assert(typecast(dlmread(fullfile(dir_tool, 'h.csv'), ',', 1, 0)(:), 'uint64'), typecast(h_ftse(:), 'uint64'));
confirm_recursive_rmdir(false);
rmdir(dir_tool, 's');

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
y300 = y(101:400);  % past the coup day of August 1991, which stays frozen in a short run
[p, h] = svmh(y300, svmh_settings(y300, 'phi_a', 10, 'mu_var', 4, 'phi_init', 0.3), 600, 100, 1, 3);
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
% A point that never moved is named (counted from 1); a moving path is not.
lastwarn('');
svmh_summary(p, h, 'quiet', true);
[~, id] = lastwarn();
assert(! strcmp(id, 'svmh:frozenPoints'));
stuck = h;
stuck(:, [7 200]) = 1.5;
svmh_summary(p, stuck, 'quiet', true);
[message, id] = lastwarn();
assert(id, 'svmh:frozenPoints');
assert(! isempty(strfind(message, '2 of 300 points of the path never moved in the stored draws (t = 7, 200)')), message);
% The middle time is floor((T+1)/2), as in svmh --summary.
assert({svmh_summary(p, h(:, 1:10), 'quiet', true).name}(4:6), {'vol(1)', 'vol(5)', 'vol(10)'});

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
