function [values, dates] = svmh_series_values(caller, data, dates, input, scale, missing_days)
% SVMH_SERIES_VALUES  A fit's series as its function takes it: checked, prices made returns.
%
%   [values, dates] = svmh_series_values('svmh_fit', data, dates, 'prices', 100, false)
%
%   data must be a non-empty real vector (svmh:badSeries), dates one a value
%   when given, none missing and each after the one before (svmh:badDates). With input 'prices' the values are scale * diff(log(p)), as
%   svmh --prices makes them (a NaN price a missing day with missing_days),
%   each with the date of its later price; otherwise the data as they are.
%   Errors are raised in caller's name.
if ~isnumeric(data) || ~isreal(data) || isempty(data) || ~isvector(data)
  error('svmh:badSeries', '%s: the series must be a non-empty real vector', caller);
end
values = double(data(:));
if ~isempty(dates)
  if isnumeric(dates) && isreal(dates)
    try
      svmh_library('check_dates', double(dates(:)), '''dates''');
    catch err
      error(err.identifier, '%s: %s', caller, svmh_library_message(err.message));
    end
  end
  dates = svmh_check_option(caller, 'dates', double(dates(:)), 'axis', numel(values));
end
if strcmp(input, 'prices')
  try
    values = svmh_library('returns_from_prices', values, scale, missing_days);
  catch err
    error(err.identifier, '%s: %s', caller, svmh_library_message(err.message));
  end
  if ~isempty(dates)
    dates = dates(2:end);
  end
end
end
