function [rolls, names, args, files] = svmh_compare_inputs(caller, args, options)
% SVMH_COMPARE_INPUTS  The models of SVMH_COMPARE and SVMH_ROLL_PLOT, and their names.
%
%   [rolls, names, rest, files] = svmh_compare_inputs(caller, varargin, {'out'})
%
%   The leading arguments, up to the first that names an option ('names' or
%   one of options), are the models: rolls of SVMH_ROLL, or the names of
%   the tables that svmh --roll-out or svmh_roll's 'out' wrote (read as the
%   library reads them: svmh_library('read_roll_table')); or one comparison
%   of SVMH_COMPARE, which brings its rolls and names. 'names' gives one
%   text a model, no two the same ['model 1', 'model 2', ..., and a table's
%   file its name, as svmh --compare names it]. rest holds the other options;
%   files the names of the tables' files read, in order.
is_option = @(a) ischar(a) && any(strcmpi(a, [{'names'}, options]));
n = 0;
while n < numel(args) && ~is_option(args{n + 1})
  n = n + 1;
end
models = args(1:n);
args = args(n + 1:end);
names = {};
given = find(cellfun(@(a) ischar(a) && strcmpi(a, 'names'), args(1:2:end)));
if ~isempty(given)
  at = 2 * given(end) - 1;
  if at + 1 > numel(args)
    error('svmh:badArgument', '%s: options come as name-value pairs', caller);
  end
  names = args{at + 1};
  for g = fliplr(given)
    args(2 * g - 1:min(2 * g, end)) = [];
  end
  if ischar(names) && rows(names) <= 1
    names = {names};
  end
  if ~(iscell(names) && all(cellfun(@(s) ischar(s) && rows(s) <= 1, names(:))))
    error('svmh:badArgument', '%s: ''names'' must be a cell of texts, one a model', caller);
  end
  names = cellfun(@(s) reshape(s, 1, []), names(:)', 'UniformOutput', false);
end
if numel(models) == 1 && isstruct(models{1}) && isscalar(models{1}) && ...
   all(isfield(models{1}, {'rolls', 'names', 'rows'}))
  if isempty(names)
    names = models{1}.names;
  end
  models = models{1}.rolls;
end
if isempty(models)
  error('svmh:badArgument', '%s: give the models: rolls of svmh_roll, or their tables'' files', caller);
end
rolls = cell(1, numel(models));
for m = 1:numel(models)
  rolls{m} = roll_of(caller, models{m}, m);
end
files = models(cellfun(@(x) ischar(x), models));
if isempty(names)  % as the tool names tables: by their files
  names = arrayfun(@(m) sprintf('model %d', m), 1:numel(rolls), 'UniformOutput', false);
  from_file = cellfun(@(x) ischar(x), models);
  names(from_file) = models(from_file);
end
if numel(names) ~= numel(rolls)
  error('svmh:badArgument', '%s: ''names'' has %d texts, but there are %d models', caller, ...
        numel(names), numel(rolls));
end
[~, first] = unique(names, 'first');
twice = setdiff(1:numel(names), first);
if ~isempty(twice)
  error('svmh:badArgument', '%s: ''names'': ''%s'' is given twice, so the table could not tell those models apart', ...
        caller, svmh_library('printable_text', names{twice(1)}));
end
end

function r = roll_of(caller, x, m)
columns = {'origin', 'step', 'log_score', 'crps', 'pit', 'covered'};
if ischar(x) && rows(x) == 1
  file = x;
  [in, message] = fopen(file, 'r');
  if in < 0
    error('svmh:cannotRead', '%s: cannot read %s: %s', caller, ...
          svmh_library('printable_text', file), message);
  end
  text = fread(in, Inf, '*char')';
  fclose(in);
  try
    r = svmh_library('read_roll_table', text, file);
  catch err
    error(err.identifier, '%s: %s', caller, svmh_library_message(err.message));
  end
  if isempty(r.date)
    r = rmfield(r, 'date');
  end
  r.table = text;
  r.name = '';
  return;
end
if ~(isstruct(x) && isscalar(x) && all(isfield(x, columns)))
  error('svmh:badArgument', ['%s: model %d must be a roll of svmh_roll (origin, step, ' ...
        'log_score, crps, pit, covered) or the name of its table''s file'], caller, m);
end
r = x;
end
