function octave_hostile_inputs(prices_file)
% What a hostile user gives the Octave functions: dates out of order or
% missing, a mean's columns the model cannot take, an output onto a table
% it reads, rolls of other days or bad records compared, forged binary
% files. Each is refused by name with the library's identifier, and no
% input is replaced.
d = csvread(prices_file, 1, 0);
r = 100 * diff(log(d(1:201, 2)));
t = d(2:201, 1);
run = {'iter', 20, 'burn', 0, 'thin', 1, 'quiet', true};
nan_dates = t;
nan_dates(7) = NaN;
x = sin((1:200)');
cases = {
  'svmh:badDates', 'date 2 (', {'dates', flipud(t), 'tails', 't'}
  'svmh:badDates', 'date 7 is missing', {'dates', nan_dates, 'tails', 't'}
  'svmh:badDates', 'date 3 (', {'dates', t([1 2 2:199]), 'tails', 't'}
  'svmh:badRegressors', 'give every return exactly', {'regressors', 3 * r}
  'svmh:badRegressors', 'squares overflow', {'regressors', 1e200 * x}
  'svmh:badRegressors', 'a combination of the columns before it', {'regressors', [x, -2 * x]}
};
for i = 1:rows(cases)
  try
    svmh_fit(r, cases{i, 3}{:}, run{:});
    error('test:notRefused', 'case %d was not refused', i);
  catch err
    assert(err.identifier, cases{i, 1}, err.message);
    assert(~isempty(strfind(err.message, cases{i, 2})), '%s not in %s', cases{i, 2}, err.message);
  end
end

% The limits the tool holds, from the library's shared constants, with the
% identifiers Python gives the same refusals.
shared = svmh_library('shared_constants');
fit = svmh_fit(r, run{:});
limits = {
  'svmh:badArgument', sprintf('a whole number from 1 to %d', shared.max_chains), ...
      @() svmh_fit(r, 'chains', shared.max_chains + 1, run{:})
  'svmh:badArgument', sprintf('from 1 to %d', shared.max_horizon), ...
      @() svmh_predict(fit, shared.max_horizon + 1)
  'svmh:badControl', 'gives seeds above the 32-bit range', @() svmh_fit(r, 'seed', 2147483647, 'chains', 2, run{:})
};
for i = 1:rows(limits)
  try
    limits{i, 3}();
    error('test:notRefused', 'limit %d was not refused', i);
  catch err
    assert(err.identifier, limits{i, 1}, err.message);
    assert(~isempty(strfind(err.message, limits{i, 2})), '%s not in %s', limits{i, 2}, err.message);
  end
end

folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() remove_folder(folder));
a = write_roll(fullfile(folder, 'a.csv'), 186, 5, 19);
b = write_roll(fullfile(folder, 'b.csv'), 186, 5, 18);  % one day earlier a row
c = write_roll(fullfile(folder, 'c.csv'), 186, 5, 19);
before = fileread(a);
bad = struct('origin', [5; 6], 'step', [1; 1], 'log_score', [-1; -1], 'crps', [0.5; 0.5], ...
             'pit', [0.5; 0.5], 'covered', [7; 1]);
good = bad;
good.covered = [1; 1];
compared = {
  'svmh:sameFile', 'would replace a compared table', {a, c, 'out', a}
  'svmh:badComparison', 'name other days', {a, b}
  'svmh:badComparison', 'column covered is 7, but must be 0 or 1', {good, bad}
};
for i = 1:rows(compared)
  try
    svmh_compare(compared{i, 3}{:});
    error('test:notRefused', 'comparison %d was not refused', i);
  catch err
    assert(err.identifier, compared{i, 1}, err.message);
    assert(~isempty(strfind(err.message, compared{i, 2})), '%s not in %s', compared{i, 2}, ...
           err.message);
  end
end
assert(strcmp(fileread(a), before), 'a compared table was replaced');
try
  svmh_roll_plot(a, c, 'file', a);
  error('test:notRefused', 'the plot onto a table was not refused');
catch err
  assert(err.identifier, 'svmh:sameFile', err.message);
end

for layout = {'SVMHBIN1', 'SVMHBIN2'}
  for counts = {[intmax('uint64'), 0], [0, intmax('uint64')], [bitshift(uint64(1), 63), 0]}
    file = fullfile(folder, 'forged.bin');
    f = fopen(file, 'w', 'ieee-le');
    fwrite(f, layout{1}, 'char');
    fwrite(f, uint64(counts{1}), 'uint64');
    fclose(f);
    try
      svmh_read_binary(file);
      error('test:notRefused', 'a forged file was read');
    catch err
      assert(err.identifier, 'svmh:badFile', err.message);
      assert(~isempty(strfind(err.message, 'forged.bin')), err.message);
      assert(~isempty(strfind(err.message, 'more than any file of draws holds')), err.message);
    end
  end
end
end

% A roll table of one-day-ahead forecasts from origin `first`, its dates in
% September 2000 from day `day` on.
function file = write_roll(file, first, n, day)
f = fopen(file, 'w');
fprintf(f, 'origin,step,log_score,crps,pit,covered,date\n');
for k = 0:n - 1
  fprintf(f, '%d,1,-1,0.5,0.5,1,2000-09-%02d\n', first + k, day + k);
end
fclose(f);
end

function remove_folder(d)
confirm_recursive_rmdir(false);
rmdir(d, 's');
end
