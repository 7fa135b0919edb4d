function tab = svmh_vol_table(fit, varargin)
% SVMH_VOL_TABLE  The volatility path as a table: time or date, median, 5%, 95%.
%
%   tab = svmh_vol_table(fit)                     a record of svmh_fit
%   tab = svmh_vol_table(path_draws, 'dates', d)  the draws of svmh
%   tab = svmh_vol_table(..., 'annualize', 252, 'file', 'vol.csv')
%
%   For each t, the 5%, 50% and 95% posterior quantiles of the volatility
%   exp(h_t/2), times sqrt(annualize) (252 for daily returns: the annualised
%   volatility), interpolated between sorted draws as svmh_summary does.
%   tab is a struct of column vectors: time (the dates, or 1:T), q05,
%   median and q95. With 'file' the table is also written as CSV in the
%   layout of svmh --vol-out: "t,vol_q05,vol_q50,vol_q95", or "date,..."
%   with dates (datenum dates as yyyy-mm-dd, others as numbers: see
%   SVMH_DATE_TEXT), through a temporary file renamed onto the name once
%   complete (SVMH_WRITE_FILE): a failure leaves the earlier file whole.
%
%   See also SVMH_FIT, SVMH_PLOT.

dates = [];
if isstruct(fit)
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
annualize = svmh_check_option('svmh_vol_table', 'annualize', opts.annualize, 'annualize');
vol = exp(path_draws / 2) * sqrt(annualize);
tab.time = (1:T)';
if ~isempty(opts.dates)
  tab.time = svmh_check_option('svmh_vol_table', 'dates', double(opts.dates(:)), 'axis', T);
end
q = svmh_quantiles(vol, [0.05 0.5 0.95])';
tab.q05 = q(:, 1);
tab.median = q(:, 2);
tab.q95 = q(:, 3);
if ~isempty(opts.file)
  write_csv(svmh_check_option('svmh_vol_table', 'file', opts.file, 'file'), tab, ~isempty(opts.dates));
end
end

function write_csv(file, tab, dated)
header = 't,vol_q05,vol_q50,vol_q95';
time = arrayfun(@(v) sprintf('%.10g', v), tab.time', 'UniformOutput', false);
if dated
  header = 'date,vol_q05,vol_q50,vol_q95';
  time = svmh_date_text(tab.time);
end
cells = [time; num2cell([tab.q05, tab.median, tab.q95]')];
svmh_write_file('svmh_vol_table', file, [header, sprintf('\n'), sprintf('%s,%.17g,%.17g,%.17g\n', cells{:})]);
end
