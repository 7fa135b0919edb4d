function octave_helper_refusals()
% Every refusal of the helper functions is an error with an svmh: identifier
% that names the argument; none takes nonsense silently, and a failed plot
% leaves no figure open.
y = ((1:60)' / 10 - 3) .^ 2 - 2;
s = svmh_settings(y);
[p, h] = svmh(y, s, 120, 20, 2, 3);
[p0, h0] = svmh(y, s, 10, 10, 1, 3);  % no stored draw
bad_draws = p;
bad_draws(3, 2) = NaN;
png = [tempname() '.png'];
folder = tempname();
mkdir(folder);
remove = onCleanup(@() rmdir(folder));
r = sin(1:80)' + 0.1 * cos(3 * (1:80))';
fit = svmh_fit(r, 'iter', 40, 'burn', 10, 'thin', 1, 'chains', 2, 'quiet', true);
cases = {
  % svmh_summary
  'svmh:badArgument', 'times', @() svmh_summary(p, h, 'times', 0, 'quiet', true)
  'svmh:badArgument', 'times', @() svmh_summary(p, h, 'times', 61, 'quiet', true)
  'svmh:badArgument', 'times', @() svmh_summary(p, h, 'times', 1.5, 'quiet', true)
  'svmh:badArgument', 'times', @() svmh_summary(p, h, 'times', NaN, 'quiet', true)
  'svmh:badArgument', 'times', @() svmh_summary(p, h, 'times', 'a', 'quiet', true)
  'svmh:badArgument', 'path_draws', @() svmh_summary(p, h(1:10, :), 'quiet', true)
  'svmh:badArgument', 'quiet', @() svmh_summary(p, h, 'quiet', 'yes')
  'svmh:badArgument', 'param_draws', @() svmh_summary(p(:, 1:2), h)
  % svmh_log_squared
  'svmh:badArgument', 'offset', @() svmh_log_squared([1; 2], 'offset', 'a')
  'svmh:badArgument', 'offset', @() svmh_log_squared([1; 2], 'offset', -1)
  'svmh:badArgument', 'demean', @() svmh_log_squared([1; 2], 'demean', 'no')
  'svmh:badReturns', 'r', @() svmh_log_squared([1e200; -1e200])
  'svmh:badReturns', 'r', @() svmh_log_squared('abc')
  'svmh:badReturns', 'at least two returns are needed, but there is only 1', @() svmh_log_squared(1.5)
  'svmh:badReturns', 'at least two returns are needed, but there is only 1', ...
      @() svmh_fit([100; 101], 'input', 'prices', 'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true)
  % svmh_predict
  'svmh:badArgument', '''k''', @() svmh_predict(p, h, 5, 'k', 0)
  'svmh:badArgument', '''k''', @() svmh_predict(p, h, 5, 'k', -1)
  'svmh:badArgument', '''k''', @() svmh_predict(p, h, 5, 'k', NaN)
  'svmh:badArgument', '''annualize''', @() svmh_predict(p, h, 5, 'annualize', Inf)
  'svmh:badArgument', '''annualize''', @() svmh_predict(fit, 5, 'annualize', 0)
  'svmh:badArgument', '''annualize''', @() svmh_predict(p, h, 5, 'annualize', -1)
  'svmh:badArgument', '''annualize''', @() svmh_predict(p, h, 5, 'annualize', NaN)
  'svmh:badArgument', '''annualize''', @() svmh_predict(p, h, 5, 'annualize', 2e6)
  'svmh:badArgument', '''seed''', @() svmh_predict(p, h, 5, 'seed', -2^31 - 1)
  'svmh:badArgument', '''seed''', @() svmh_predict(p, h, 5, 'seed', 2^31)
  'svmh:badArgument', '''seed''', @() svmh_predict(p, h, 5, 'seed', 1.5)
  'svmh:badArgument', '''seed''', @() svmh_predict(p, h, 5, 'seed', 'a')
  'svmh:badArgument', '''annualize''', @() svmh_predict(p, h, 5, 'annualize', '252')
  'svmh:badArgument', '''annualize''', @() svmh_vol_table(h, 'annualize', [252 252])
  % svmh_quantiles
  'svmh:badArgument', 'level', @() svmh_quantiles(h, 1.5)
  % svmh_vol_table
  'svmh:badArgument', '''annualize''', @() svmh_vol_table(h, 'annualize', Inf)
  'svmh:badArgument', '''annualize''', @() svmh_vol_table(fit, 'annualize', 0)
  'svmh:badArgument', '''annualize''', @() svmh_vol_table(h, 'annualize', NaN)
  'svmh:badArgument', '''file''', @() svmh_vol_table(h, 'file', folder)
  'svmh:badArgument', '''file''', @() svmh_vol_table(h, 'file', [folder '/'])
  'svmh:badArgument', '''file''', @() svmh_vol_table(h, 'file', sprintf('a\0b.csv'))
  % svmh_fit
  'svmh:badControl', '''seed''', @() svmh_fit(r, 'seed', [1 2 3], 'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true)
  'svmh:badControl', '''seed''', @() svmh_fit(r, 'seed', 2^31 - 1, 'chains', 2, 'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true)
  'svmh:badControl', '''seed''', @() svmh_fit(r, 'seed', 'a', 'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true)
  'svmh:badArgument', '''scale''', @() svmh_fit(r + 100, 'input', 'prices', 'scale', 'a')
  'svmh:badArgument', '''scale''', @() svmh_fit(r + 100, 'input', 'prices', 'scale', 0)
  'svmh:badArgument', '''scale''', @() svmh_fit(r + 100, 'input', 'prices', 'scale', -100)
  'svmh:badArgument', '''scale''', @() svmh_fit(r + 100, 'input', 'prices', 'scale', NaN)
  'svmh:badArgument', '''name''', @() svmh_fit(r, 'name', 42)
  % svmh_plot
  'svmh:badArgument', 'file', @() svmh_plot(p, h, 'file', fullfile(tempname(), 'missing', 'x.png'))
  'svmh:badArgument', 'file', @() svmh_plot(p, h, 'file', 42)
  'svmh:badArgument', 'dates', @() svmh_plot(p, h, 'file', png, 'dates', 1:59)
  'svmh:nonFiniteDraws', 'NaN', @() svmh_plot(bad_draws, h, 'file', png)
  'svmh:badArgument', 'n_keep', @() svmh_plot(p0, h0, 'file', png)
  'svmh:badArgument', '''chain''', @() svmh_plot(p, h, 'file', png, 'chain', ones(rows(p) - 1, 1))
  'svmh:badArgument', '''chain''', @() svmh_plot(p, h, 'file', png, 'chain', [ones(rows(p) - 1, 1); NaN])
  'svmh:badArgument', '''annualize''', @() svmh_plot(p, h, 'file', png, 'annualize', Inf)
  'svmh:badArgument', '''annualize''', @() svmh_plot(fit, 'file', png, 'annualize', 0.5)
  'svmh:badArgument', '''file''', @() svmh_plot(p, h, 'file', folder)
  'svmh:badArgument', '''file''', @() svmh_plot(fit, 'file', '.')
  'svmh:badArgument', '''name''', @() svmh_plot(p, h, 'file', png, 'name', {'a', 'b'})
  'svmh:badArgument', '''name''', @() svmh_plot(p, h, 'file', png, 'name', ['ab'; 'cd'])
  'svmh:badArgument', '''units''', @() svmh_plot(p, h, 'file', png, 'units', 7)
  % svmh_residuals
  'svmh:badArgument', '''file''', @() svmh_residuals(fit, 'file', folder)
  'svmh:badArgument', '''name''', @() svmh_residuals(setfield(fit, 'name', {'x'}), 'file', png)
  % svmh_many
  'svmh:badArgument', 'workers', @() svmh_many(y, s, 20, 0, 1, [1 2], 'workers', '4')
  'svmh:badArgument', 'series', @() svmh_many({}, s, 20, 0, 1, 1)
  'svmh:badArgument', 'seed', @() svmh_many(y, s, 20, 0, 1, [])
  'svmh:badArgument', 'outputs', @() svmh_many(y, s, 20, 0, 1, 1, 'outputs', 3)
  % svmh_settings
  'svmh:badSeries', 'series', @() svmh_settings([1; Inf])
  'svmh:unknownSetting', 'mu_inti', @() svmh_settings('mu_inti', 1)
  'svmh:badSetting', 'k', @() svmh_settings('k', -1)
};
for i = 1:rows(cases)
  [id, named, f] = cases{i, :};
  try
    f();
    error('test:notRefused', 'case %d (%s) was accepted', i, named);
  catch err
    assert(err.identifier, id, sprintf('case %d (%s): %s', i, named, err.message));
    assert(! isempty(strfind(err.message, named)), sprintf('case %d: "%s" does not name %s', i, err.message, named));
  end
end
assert(isempty(findall(0, 'type', 'figure')), 'a failed plot left a figure open');
assert(exist(png, 'file') == 0, 'a refused plot was written');
assert(numel(dir(folder)) == 2, 'a refused output left something in the folder given as the file');

% Sparse returns give a full series, which svmh takes.
assert(! issparse(svmh_log_squared(sparse([1; 0; 2]))));
% The zero-draw result of svmh says so instead of printing zeros.
lastwarn('');
rows0 = svmh_summary(p0, h0, 'quiet', true);
[~, id] = lastwarn();
assert(id, 'svmh:noDraws');
assert(isempty(rows0));
printf('octave_helper_refusals: passed\n');
end
