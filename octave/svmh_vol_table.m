function tab = svmh_vol_table(fit, varargin)
% SVMH_VOL_TABLE  The volatility path as a table: time or date, median, 5%, 95%.
%
%   tab = svmh_vol_table(fit)                     a record of svmh_fit
%   tab = svmh_vol_table(path_draws, 'dates', d)  the draws of svmh
%   tab = svmh_vol_table(..., 'annualize', 252, 'file', 'vol.csv')
%
%   For each t, the 5%, 50% and 95% posterior quantiles of the volatility
%   exp(h_t/2), times sqrt(annualize) (252 for daily returns: the annualised
%   volatility), interpolated between sorted draws as svmh_summary does: the
%   library's table, which svmh --vol-out writes, to the bit.
%   tab is a struct of column vectors named as the CSV's columns: t (1:T),
%   or date (the dates as given, datenum or decimal years), then vol_q05,
%   vol_q50 and vol_q95. With 'file' the table is also written as CSV, in
%   the bytes of svmh --vol-out: "t,vol_q05,vol_q50,vol_q95", or "date,..."
%   with dates (datenum dates as yyyy-mm-dd, others as numbers: see
%   SVMH_DATE_TEXT), through a temporary file renamed onto the name once
%   complete (SVMH_WRITE_FILE): a failure leaves the earlier file whole.
%
%   See also SVMH_FIT, SVMH_PLOT.

dates = [];
if isstruct(fit)
  svmh_whole_paths('svmh_vol_table', fit);
  path_draws = fit.path_draws;
  dates = fit.dates;
else
  path_draws = fit;
end
opts = svmh_options('svmh_vol_table', struct('dates', dates, 'annualize', 1, 'file', ''), varargin);
if ~isnumeric(path_draws) || ~isreal(path_draws) || isempty(path_draws) || ndims(path_draws) ~= 2
  error('svmh:badArgument', 'svmh_vol_table: give a record of svmh_fit or the n_keep x T path draws');
end
T = size(path_draws, 2);
time = (1:T)';
texts = {};
if ~isempty(opts.dates)
  time = svmh_check_option('svmh_vol_table', 'dates', double(opts.dates(:)), 'axis', T);
  texts = svmh_date_text(time);
end
file = '';
if ~isempty(opts.file)
  file = svmh_check_option('svmh_vol_table', 'file', opts.file, 'file');
end
annualize = opts.annualize;
if isnumeric(annualize)  % the library refuses any other kind by name
  annualize = double(annualize);
end
try
  if isempty(file)
    q = svmh_library('volatility_table', full(double(path_draws)), annualize, texts);
  else
    [q, csv] = svmh_library('volatility_table', full(double(path_draws)), annualize, texts);
  end
catch err
  error(err.identifier, 'svmh_vol_table: %s', err.message);
end
% The fields are the columns of the CSV, by the same names.
if isempty(texts)
  tab = struct('t', time);
else
  tab = struct('date', time);
end
tab.vol_q05 = q.q05;
tab.vol_q50 = q.q50;
tab.vol_q95 = q.q95;
if ~isempty(file)
  svmh_write_file('svmh_vol_table', file, csv);
end
end
