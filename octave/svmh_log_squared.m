function y = svmh_log_squared(r, varargin)
% SVMH_LOG_SQUARED  Observation series of the model from returns.
%
%   y = svmh_log_squared(r)
%   y = svmh_log_squared(r, 'demean', false, 'offset', c)
%
%   y_t = log(d_t^2 + c), with d = r - mean(r) (or d = r with 'demean', false),
%   as a column. The offset c keeps a zero return finite: log(0) is -Inf. By
%   default c = 0.001 * mean(d.^2), a thousandth of the sample variance: it
%   scales with the returns (percent or not), moves a typical y_t by about
%   0.001, and puts a zero return near log(variance) - 6.9, inside the long
%   left tail of the log chi-square(1) law that the model (k = 1) expects.
%   The library's log squares, which svmh --returns and svmh.log_squared
%   compute: the same y to the bit. Returns that are not finite are refused
%   (svmh:nonFiniteReturns), as are fewer than two returns and returns whose
%   squares overflow (svmh:badReturns), and an offset of 0 beside a zero d_t
%   (svmh:badOffset).
%
%   Example:  y = svmh_log_squared(100 * diff(log(prices)));

opts = svmh_options('svmh_log_squared', struct('demean', true, 'offset', []), varargin);
demean = svmh_check_option('svmh_log_squared', 'demean', opts.demean, 'flag');
offset = svmh_check_option('svmh_log_squared', 'offset', opts.offset, 'offset');
if ~isnumeric(r) || ~isreal(r) || isempty(r)
  error('svmh:badReturns', 'svmh_log_squared: r must be a non-empty real numeric vector');
end
try
  y = svmh_library('log_squares', full(double(r(:))), demean, offset);
catch err
  error(err.identifier, 'svmh_log_squared: %s', err.message);
end
end
