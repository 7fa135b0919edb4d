function [texts, kind] = svmh_date_text(x)
% SVMH_DATE_TEXT  Dates as the svmh functions show them.
%
%   texts = svmh_date_text(dates)
%   [texts, kind] = svmh_date_text(dates)
%
%   One text a value, in a cell: datenum values (all between 500000 and
%   1000000, the years 1369 to 2737) as yyyy-mm-dd; anything else (decimal
%   years, times) as the volatility table writes numbers, %.10g. kind says
%   what the values are: 'date' (datenum), 'year' (decimal years: all
%   between 1000 and 3000, not all whole) or 't'. The plots' axes, the
%   volatility table and the frozen-points warning all show dates through here.
x = double(x(:))';
if ~isempty(x) && all(x > 500000 & x < 1000000)
  kind = 'date';
  texts = cellstr(datestr(x, 'yyyy-mm-dd'))';
  return;
end
if ~isempty(x) && all(x > 1000 & x < 3000) && any(x ~= fix(x))
  kind = 'year';
else
  kind = 't';
end
texts = arrayfun(@(v) sprintf('%.10g', v), x, 'UniformOutput', false);
end
