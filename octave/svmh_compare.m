function c = svmh_compare(varargin)
% SVMH_COMPARE  Rolling forecasts of several models compared by their scores.
%
%   c = svmh_compare(r1, r2)                      rolls of SVMH_ROLL
%   c = svmh_compare(r1, r2, r3, 'names', {'normal', 't', 't, leverage'})
%   c = svmh_compare('normal.csv', 't.csv', 'out', 'comparison.csv')
%   svmh_compare(r1, r2)                          prints c.text, returns nothing
%
%   Each model is a roll of SVMH_ROLL, or the name of a table that svmh
%   --roll-out or svmh_roll's 'out' wrote (read as the library reads it),
%   all on the same origins; the table is that of svmh --compare for the
%   same tables and names, byte for byte. Per model and day ahead: the rows scored, the
%   sum of the log scores, the mean CRPS and the share of the days the 5-95%
%   band covered; against the first model, the sum of the differences of
%   the log scores over the origins both scored (> 0 favours the model), its
%   standard error and the Diebold-Mariano statistic with its two-sided
%   p-value, whose long-run variance counts the overlap of forecasts more
%   than one day ahead. Options:
%     'names'  one text a model, no two the same, for the table and the
%              plots ['model 1', 'model 2', ...; a table's file by its name]
%     'out'    a file for the table, written whole or not at all; not one
%              of the tables compared (svmh:sameFile)
%
%   c is a struct: rows, a struct array of the table's rows (model, step,
%   scored, log_score_sum, crps_mean, coverage, log_score_diff, diff_se,
%   dm_statistic, p_value; the last four NaN for the first model); table,
%   its CSV text (numbers in their shortest round-trip form, nan for a NaN),
%   what 'out' writes and svmh --compare-out; text, the table aligned and
%   rounded with a legend, what svmh --compare prints (disp(c.text));
%   pit, a struct array of the Kolmogorov-Smirnov test of each model's PIT
%   values against the uniform law, per day ahead (model, step, n,
%   statistic, p_value); backtests, a struct array of the value at risk
%   backtests of each model whose roll has risk columns, a row a model, day
%   ahead and level (model, step, level, days, hits, hit_rate, kupiec_lr,
%   kupiec_p, independence_lr, independence_p, conditional_lr,
%   conditional_p, z2, z2_p: Kupiec's unconditional coverage,
%   Christoffersen's independence and conditional coverage tests and the
%   Acerbi-Szekely Z2 of the expected shortfall with its one-sided
%   p-value), also in text and table; names; and rolls, the models' rolls,
%   for SVMH_ROLL_PLOT. Every number is the library's.
%
%   See also SVMH_ROLL, SVMH_ROLL_PLOT.

[rolls, names, args, files] = svmh_compare_inputs('svmh_compare', varargin, {'out'});
opts = svmh_options('svmh_compare', struct('out', ''), args);
out = opts.out;
if ~isempty(out)
  out = svmh_check_option('svmh_compare', 'out', out, 'file');
  try
    svmh_library('files_apart', {out}, {'''out'''}, files, ...
                 repmat({'a compared table'}, size(files)));
  catch err
    error(err.identifier, 'svmh_compare: %s', svmh_library_message(err.message));
  end
end
if numel(rolls) < 2
  error('svmh:badArgument', 'svmh_compare: give two rolls or more (svmh_roll''s, or their tables'' files)');
end
columns = cellfun(@row_columns, rolls, 'UniformOutput', false);
try
  [rows, table, text, backtests] = svmh_library('compare_rolls', columns, names);
catch err
  error(err.identifier, 'svmh_compare: %s', svmh_library_message(err.message));
end
fields = fieldnames(rows);
values = cellfun(@(f) as_cells(rows.(f)), fields, 'UniformOutput', false);
pairs = [fields'; values'];
c.rows = struct(pairs{:});
c.table = table;
c.text = text;
fields = fieldnames(backtests);
values = cellfun(@(f) as_cells(backtests.(f)), fields, 'UniformOutput', false);
pairs = [fields'; values'];
c.backtests = struct(pairs{:});
c.pit = struct('model', {}, 'step', {}, 'n', {}, 'statistic', {}, 'p_value', {});
for m = 1:numel(rolls)
  for step = unique(rolls{m}.step(:))'
    u = svmh_library('pit_uniformity', rolls{m}.pit(rolls{m}.step == step));
    c.pit(end + 1) = struct('model', names{m}, 'step', step, 'n', u.n, 'statistic', u.statistic, ...
                            'p_value', u.p_value);
  end
end
c.names = names;
c.rolls = rolls;
if ~isempty(out)
  svmh_write_file('svmh_compare', out, table);
end
if nargout == 0
  % Shown, not returned: the aligned table rather than a struct's fields.
  fprintf('%s', text);
  clear c;
end
end

function s = row_columns(r)
s = struct('origin', r.origin, 'step', r.step, 'log_score', r.log_score, 'crps', r.crps, ...
           'pit', r.pit, 'covered', r.covered);
if isfield(r, 'risk_levels') && ~isempty(r.risk_levels)
  for name = {'realised', 'risk_levels', 'var', 'es', 'tail_sd', 'hit'}
    s.(name{1}) = r.(name{1});
  end
end
if isfield(r, 'date') && ~isempty(r.date)
  % The scored days as the tables write them, so that rolls of other days are told apart.
  if isnumeric(r.date)
    s.date = svmh_date_text(r.date);
  else
    s.date = r.date;
  end
end
end

% A column as one cell a row, for a struct array.
function v = as_cells(v)
if ~iscell(v)
  v = num2cell(v);
end
v = v(:)';
end
