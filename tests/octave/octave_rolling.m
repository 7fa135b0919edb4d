function octave_rolling(svmh_binary)
% svmh_roll gives the table of svmh --roll-from with the same options, byte
% for byte, under the model on y and a model on the returns, on threads and
% on worker processes; svmh_compare's numbers are those of the rolls'
% scores and its table says them, as svmh --compare does; the plot is written; and what a roll
% cannot take is refused, naming the option.

folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(folder, 's'));
T = 90;
t = (1:T)';
r = (1 + 0.6 * sin(t / 9)) .* sin(2.3 * t + cos(t));
dates = datenum(2021, 1, 1) + (0:T - 1)';  % day 60 is 2021-03-01, day 80 2021-03-21
with_gap = r;
with_gap([30 61]) = NaN;  % missing days of a model on the returns: in windows, and scored
y = log(r .^ 2 + 0.05);
returns_file = write_text(fullfile(folder, 'r.csv'), dated_table(r, dates));
gap_file = write_text(fullfile(folder, 'gap.csv'), dated_table(with_gap, dates));
y_file = write_text(fullfile(folder, 'y.txt'), sprintf('%.17g\n', y));
x = cos(0.7 * t);
x_file = write_text(fullfile(folder, 'x.csv'), ['date,wave' sprintf("\n%s,%.17g", ...
                    [cellstr(datestr(dates, 'yyyy-mm-dd'))'; num2cell(x')]{:}) "\n"]);
run = {'iter', 300, 'burn', 100, 'thin', 2, 'quiet', true};
tool_run = '--iter 300 --burn 100 --thin 2 --quiet';

% The tool's table, and svmh_roll's: the model on y of the returns (from a
% date), t errors with a mean on a moving window with a missing day and two
% chains (to a date given as a datenum), and y itself with the block kernel
% and settings by name (mu_init among them, so no window sets its own).
cases = {
  returns_file, '--returns --seed 5 --roll-from 2021-03-01 --roll-step 4 --horizon 2', ...
  {r, 'dates', dates, 'seed', 5, 'from', '2021-03-01', 'step', 4, 'horizon', 2}
  gap_file, ['--returns --tails t --mean constant --window 40 --chains 2 --seed 7 ' ...
             '--roll-from 50 --roll-to 2021-03-21 --roll-step 5'], ...
  {with_gap, 'dates', dates, 'tails', 't', 'mean', 'constant', 'window', 40, 'chains', 2, ...
   'seed', 7, 'from', 50, 'to', datenum(2021, 3, 21), 'step', 5}
  y_file, '--y --kernel block --phi-a 10 --mu-init -1 --window 50 --horizon 3 --roll-from 70 --roll-step 3', ...
  {y, 'input', 'y', 'kernel', 'block', 'phi_a', 10, 'mu_init', -1, 'window', 50, 'horizon', 3, ...
   'from', 70, 'step', 3}
  returns_file, ['--returns --mean ar2 --regressors "' x_file '" --roll-from 84 --roll-step 2 ' ...
                 '--horizon 3'], ...
  {r, 'dates', dates, 'mean', 'ar2', 'regressors', x_file, 'from', 84, 'step', 2, 'horizon', 3}
  returns_file, ['--returns --fix mu=0.1,phi=0.95 --sigma2-prior gamma --sigma2-B 0.2 ' ...
                 '--h0-scale 4 --roll-from 80 --roll-step 3'], ...
  {r, 'dates', dates, 'fix', 'mu=0.1,phi=0.95', 'sigma2_prior', 'gamma', 'sigma2_B', 0.2, ...
   'h0_scale', 4, 'from', 80, 'step', 3}
  returns_file, '--returns --tails t --fix nu=6 --sigma2-prior gamma --roll-from 82 --roll-step 4', ...
  {r, 'dates', dates, 'tails', 't', 'fix', 'nu=6', 'sigma2_prior', 'gamma', 'from', 82, 'step', 4}
};
rolls = cell(1, rows(cases));
for i = 1:rows(cases)
  [series, args, options] = cases{i, :};
  out = fullfile(folder, sprintf('tool_%d.csv', i));
  [status, said] = system(sprintf('"%s" %s %s --roll-out "%s" "%s" 2>&1', svmh_binary, args, ...
                                  tool_run, out, series));
  assert(status == 0, 'case %d: the tool failed: %s', i, said);
  mine = fullfile(folder, sprintf('octave_%d.csv', i));
  rolls{i} = svmh_roll(options{:}, run{:}, 'threads', 2, 'out', mine);
  assert(strcmp(rolls{i}.table, fileread(out)), 'case %d: the table is not the tool''s:\n%s\n%s', ...
         i, rolls{i}.table, fileread(out));
  assert(strcmp(fileread(mine), rolls{i}.table), 'case %d: ''out'' is not the table', i);
end
% A roll with regressors forecasts given the table's days ahead, and says so.
assert(rolls{4}.conditional_on, 'the fit''s regressors');
header = ["origin,step,log_score,crps,pit,covered,realised,var_0.01,es_0.01,tail_sd_0.01," ...
          "hit_0.01,var_0.05,es_0.05,tail_sd_0.05,hit_0.05,date,conditional_on\n"];
assert(strncmp(rolls{4}.table, header, numel(header)));
assert(~isfield(rolls{1}, 'conditional_on'));
% The columns are the table's rows, and the request what was asked.
a = rolls{1};
assert(a.origin', repelem(60:4:88, 2));
assert(a.step', repmat([1 2], 1, 8));
assert(a.date, dates(a.origin + a.step));
assert(a.request.origins', 60:4:88);
assert(isempty(a.model) && isequal(rolls{2}.model, struct('tails', 't', 'mean', 'constant')));
missing = rolls{2}.origin + rolls{2}.step == 61;
assert(any(missing) && all(isnan([rolls{2}.log_score(missing), rolls{2}.pit(missing)])));
assert(~isfield(rolls{3}, 'date') && all(isfinite(rolls{3}.log_score)));
% The choices are kept apart from the settings, as given.
assert(rolls{5}.choices, {'fix', 'mu=0.1,phi=0.95', 'sigma2_prior', 'gamma', 'sigma2_B', 0.2, ...
                          'h0_scale', 4});
assert(rolls{5}.settings, svmh_settings());

% On worker processes, each origin alone: the same bits.
if ~isempty(ver('parallel'))
  [~, ~, options] = cases{2, :};
  said = evalc('w = svmh_roll(options{:}, run{1:6}, ''workers'', 2);');
  assert(strcmp(w.table, rolls{2}.table), 'the workers'' table differs');
  for name = {'origin', 'step', 'log_score', 'crps', 'pit', 'covered'}
    assert(isequal(typecast(w.(name{1}), 'uint64'), typecast(rolls{2}.(name{1}), 'uint64')));
  end
  assert(~isempty(strfind(said, 'svmh_roll: 7 origins on 2 workers')), said);
  assert(~isempty(strfind(said, 'svmh_roll: origins done 7/7')), said);
  for i = 5:6  % the choices reach each origin on its worker
    [~, ~, options] = cases{i, :};
    w = svmh_roll(options{:}, run{:}, 'workers', 2);
    assert(strcmp(w.table, rolls{i}.table), 'case %d: the workers'' table differs', i);
  end
end

% Two models on the same origins, a day apart, two days ahead: the numbers
% of the comparison from the rolls' own scores; the second day's
% differences overlap, so their variance has one Bartlett lag.
both = {r, 'dates', dates, 'from', 78, 'horizon', 2, run{:}};
y_roll = svmh_roll(both{:}, 'out', fullfile(folder, 'y_roll.csv'));
t_roll = svmh_roll(both{:}, 'tails', 't', 'out', fullfile(folder, 't_roll.csv'));
names = {'log squares, as y', 't "fat" tails'};
c = svmh_compare(y_roll, t_roll, 'names', names, 'out', fullfile(folder, 'compare.csv'));
assert({c.rows.model}, names([1 1 2 2]));
assert([c.rows.step], [1 2 1 2]);
models = {y_roll, t_roll};
for k = 1:4
  row = c.rows(k);
  m = models{1 + (k > 2)};
  on = m.step == row.step & isfinite(m.log_score);
  assert(row.scored, sum(on));
  assert(row.log_score_sum, sum(m.log_score(on)), 1e-12);
  assert(row.crps_mean, mean(m.crps(on)), 1e-12);
  assert(row.coverage, mean(m.covered(on)), 1e-12);
  if k <= 2
    assert(isnan([row.log_score_diff, row.diff_se, row.dm_statistic, row.p_value]));
    continue;
  end
  d = t_roll.log_score(t_roll.step == row.step) - y_roll.log_score(y_roll.step == row.step);
  n = numel(d);
  e = d - mean(d);
  long_run = sum(e .^ 2) / n;
  if row.step == 2
    long_run = long_run + 2 * (1 - 1 / 2) * sum(e(2:end) .* e(1:end - 1)) / n;
  end
  assert(long_run > 0);
  assert(row.log_score_diff, sum(d), 1e-12);
  assert(row.diff_se, sqrt(n * long_run), 1e-10);
  assert(row.dm_statistic, mean(d) / sqrt(long_run / n), 1e-10);
  assert(row.p_value, erfc(abs(mean(d) / sqrt(long_run / n)) / sqrt(2)), 1e-10);
end
% Its table says those numbers, the names quoted as CSV fields.
lines = strsplit(c.table, "\n");
assert(strsplit(lines{1}, ',var_days_'){1}, ...
       ['model,step,scored,log_score_sum,crps_mean,coverage,log_score_diff,diff_se,' ...
        'dm_statistic,p_value']);
assert(numel(lines), 6);
assert(isempty(lines{end}));
for k = 1:4
  quoted = {'"log squares, as y",', '"t ""fat"" tails",'}{1 + (k > 2)};
  assert(strncmp(lines{k + 1}, quoted, numel(quoted)), lines{k + 1});
  fields = str2double(strsplit(lines{k + 1}(numel(quoted) + 1:end), ','));
  row = c.rows(k);
  numbers = [row.step, row.scored, row.log_score_sum, row.crps_mean, row.coverage];
  if k > 2
    numbers = [numbers, row.log_score_diff, row.diff_se, row.dm_statistic, row.p_value];
  end
  assert(isequal(fields(1:numel(numbers)), numbers), lines{k + 1});
end
assert(strcmp(fileread(fullfile(folder, 'compare.csv')), c.table));
% From the tables' files, as the tool writes them: the same comparison; and
% that of svmh --compare, with its names and with the files' names.
tables = {fullfile(folder, 'y_roll.csv'), fullfile(folder, 't_roll.csv')};
from_files = svmh_compare(tables{:}, 'names', names);
assert(strcmp(from_files.table, c.table));
for named = {{}, {'names', {'y', 't "fat" tails'}}}
  option = '';
  if ~isempty(named{1})
    option = sprintf('--names ''%s,%s''', named{1}{2}{:});
  end
  csv = fullfile(folder, 'tool_compare.csv');
  [status, tool] = system(sprintf('"%s" --compare %s --compare-out "%s" "%s" "%s"', svmh_binary, ...
                                  option, csv, tables{:}));
  assert(status == 0, 'the tool''s --compare failed: %s', tool);
  mine = svmh_compare(tables{:}, named{1}{:});
  assert(strcmp(mine.table, fileread(csv)), 'not the tool''s --compare-out:\n%s', mine.table);
  assert(strcmp(mine.text, tool), 'not the tool''s --compare:\n%s\n%s', mine.text, tool);
end
% Called for no output, it prints that aligned text.
assert(strcmp(evalc('svmh_compare(tables{:}, ''names'', names)'), from_files.text));
% The PIT's uniformity, per model and day ahead.
for p = c.pit
  m = models{find(strcmp(p.model, names))};
  u = sort(m.pit(m.step == p.step));
  n = numel(u);
  assert(p.n, n);
  assert(p.statistic, max(max((1:n)' / n - u), max(u - (0:n - 1)' / n)), 1e-12);
  assert(p.p_value >= 0 && p.p_value <= 1);
end

% The plot, written as a file in each format.
for file = {'rolls.png', 'rolls.svg'}
  picture = fullfile(folder, file{1});
  svmh_roll_plot(c, 'file', picture);
  info = dir(picture);
  assert(numel(info) == 1 && info.bytes > 5000, '%s was not written', file{1});
end
% Its texts: the key's name in its line's colour, the PIT panels' titles.
svg = svg_texts(fullfile(folder, 'rolls.svg'));
for text = {'cumulative log-score difference against', ...
            'log squares, as y, 1 day ahead (rising: better)', 't "fat" tails', ...
            'log squares, as y:', 't "fat" tails:', 'PIT, 1 day ahead'}
  assert(any(strcmp(svg, text{1})), 'the SVG lacks "%s"', text{1});
end
assert(isempty(findall(0, 'type', 'figure')), 'a plot left a figure open');

% Refusals name the option.
refusals = {
  {r}, 'svmh:badArgument', '''from'''
  {r, 'from', 0}, 'svmh:badArgument', '''from'''
  {r, 'from', 90}, 'svmh:badArgument', '''from'': the first origin is day 90'
  {r, 'from', '2021-13-01', 'dates', dates}, 'svmh:badArgument', '''from'' takes a day''s number'
  {r, 'from', [1 2]}, 'svmh:badArgument', '''from'''
  {r, 'from', 60, 'to', 20}, 'svmh:badArgument', '''to'': the last origin'
  {r, 'from', 60, 'step', 0}, 'svmh:badArgument', '''step'''
  {r, 'from', 60, 'window', 61}, 'svmh:badArgument', '''window'''
  {r, 'from', 60, 'horizon', 0}, 'svmh:badArgument', '''horizon'''
  {r, 'from', 60, 'threads', 0}, 'svmh:badArgument', '''threads'''
  {r, 'from', 60, 'workers', 1.5}, 'svmh:badArgument', '''workers'''
  {r, 'from', 60, 'out', folder}, 'svmh:badArgument', '''out'''
  {r, 'from', 60, 'input', 'logs'}, 'svmh:badArgument', '''input'''
  {r, 'from', 60, 'dates', dates(1:10)}, 'svmh:badArgument', '''dates'''
  {r, 'from', 60, 'seed', 0.5}, 'svmh:badArgument', '''seed'''
  {r, 'from', 60, 'regressors', r(2:end)}, 'svmh:badRegressors', 'the regressors have 89 rows'
  {r, 'from', 60, 'tails', 't', 'nu_rate', 1}, 'svmh:badArgument', '''nu_rate'''
  {r, 'from', 60, 'tails', 'cauchy'}, 'svmh:badModel', '''tails'''
  {y, 'from', 60, 'input', 'y', 'mean', 'ar1'}, 'svmh:badModel', '''input'''
  {r, 'from', 60, 'phi', 0.9}, 'svmh:unknownSetting', '''phi'''
  {r, 'from', 60, 'iter', 10, 'burn', 20}, 'svmh:burnExceedsIter', '''burn'' (20)'
  {with_gap, 'from', 60}, 'svmh:nonFiniteReturns', 'return 30 is nan'
};
for i = 1:rows(refusals)
  [args, id, named] = refusals{i, :};
  try
    svmh_roll(args{:}, 'quiet', true);
    error('case %d: not refused', i);
  catch err
    assert(err.identifier, id, sprintf('case %d: %s', i, err.message));
    assert(strncmp(err.message, 'svmh_roll: ', 11) && ~isempty(strfind(err.message, named)), ...
           'case %d: %s', i, err.message);
  end
end
compare_refusals = {
  @() svmh_compare(y_roll), 'two rolls'
  @() svmh_compare(y_roll, t_roll, 'names', {'one'}), '''names'''
  @() svmh_compare(y_roll, t_roll, 'names', {'same', 'same'}), '''same'' is given twice'
  @() svmh_compare(y_roll, struct('origin', 1)), 'model 2'
  @() svmh_roll_plot(y_roll, 'step', 3), '''step'''
};
for i = 1:rows(compare_refusals)
  [f, named] = compare_refusals{i, :};
  try
    f();
    error('compare case %d: not refused', i);
  catch err
    assert(err.identifier, 'svmh:badArgument', err.message);
    assert(~isempty(strfind(err.message, named)), 'compare case %d: %s', i, err.message);
  end
end
printf('octave_rolling: passed\n');
end

function text = dated_table(r, dates)
text = "date,r\n";
for t = 1:numel(r)
  value = sprintf('%.17g', r(t));
  if isnan(r(t))
    value = '';
  end
  text = [text, datestr(dates(t), 'yyyy-mm-dd'), ',', value, "\n"];
end
end

% The texts of an SVG picture, entities decoded.
function texts = svg_texts(file)
texts = regexp(fileread(file), '<text[^>]*>(.*?)</text>', 'tokens');
texts = cellfun(@(t) regexprep(t{1}, '<[^>]*>', ''), texts, 'UniformOutput', false);
for entity = {'&lt;', '<'; '&gt;', '>'; '&quot;', '"'; '&apos;', ''''; '&amp;', '&'}'
  texts = strrep(texts, entity{1}, entity{2});
end
end

function file = write_text(file, text)
f = fopen(file, 'w');
fwrite(f, text);
fclose(f);
end
