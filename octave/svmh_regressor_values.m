function [values, names, dates] = svmh_regressor_values(caller, option, x)
% SVMH_REGRESSOR_VALUES  A table of regressors as svmh_library takes it.
%
%   [values, names, dates] = svmh_regressor_values('svmh_fit', 'regressors', x)
%
%   x a numeric matrix (a row a day, a column a regressor), a struct with
%   'values', 'names' (a text a column) and 'dates' (one a row, numbers or
%   texts), or a CSV file's name, read as svmh --regressors reads it. The
%   values, the names ({} without) and the dates as texts ({} without);
%   refusals (svmh:badRegressors) name the caller and the option.
names = {};
dates = [];
if ischar(x)
  try
    t = svmh_library('regressor_table', x);
  catch err
    error(err.identifier, '%s: ''%s'': %s', caller, option, svmh_library_message(err.message));
  end
  values = t.values;
  names = t.names;
  dates = t.dates;
  return;
end
if isstruct(x)
  if ~isscalar(x) || ~isfield(x, 'values')
    error('svmh:badRegressors', ['%s: ''%s'' as a struct needs ''values'' (one row ' ...
          'a day), with ''names'' and ''dates'' if it has them'], caller, option);
  end
  if isfield(x, 'names')
    names = x.names;
    if ischar(names)
      names = {names};
    end
    if ~iscellstr(names)
      error('svmh:badRegressors', '%s: the regressors'' ''names'' must be texts, one a column', ...
            caller);
    end
  end
  if isfield(x, 'dates')
    dates = x.dates;
  end
  x = x.values;
end
if ~(isnumeric(x) && isreal(x) && ndims(x) == 2)
  error('svmh:badRegressors', ['%s: ''%s'' must be a numeric matrix (a row a day), a struct ' ...
        'with ''values'' and ''names'', or a CSV file''s name'], caller, option);
end
values = full(double(x));
if ~isempty(names) && numel(names) ~= columns(values)
  error('svmh:badRegressors', '%s: the regressors have %d columns, but %d names', caller, ...
        columns(values), numel(names));
end
if ~isempty(dates) && ~iscell(dates)
  dates = svmh_date_text(double(dates(:)));
end
if isempty(dates)
  dates = {};
end
end
