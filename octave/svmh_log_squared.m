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
%   Returns that are not finite are refused (svmh:nonFiniteReturns).
%
%   Example:  y = svmh_log_squared(100 * diff(log(prices)));

opts = svmh_options('svmh_log_squared', struct('demean', true, 'offset', []), varargin);
demean = svmh_check_option('svmh_log_squared', 'demean', opts.demean, 'flag');
offset = svmh_check_option('svmh_log_squared', 'offset', opts.offset, 'offset');
if ~isnumeric(r) || ~isreal(r) || isempty(r)
  error('svmh:badReturns', 'svmh_log_squared: r must be a non-empty real numeric vector');
end
r = full(double(r(:)));
if numel(r) < 2  % one return is its own mean: d = 0, and the offset is 0
  error('svmh:badReturns', 'svmh_log_squared: at least two returns are needed, but there is only 1');
end
bad = find(~isfinite(r), 1);
if ~isempty(bad)
  error('svmh:nonFiniteReturns', 'svmh_log_squared: return %d is %g, but every return must be finite', bad, r(bad));
end
d = r;
if demean
  d = r - mean(r);
end
if any(~isfinite(d .^ 2))
  error('svmh:badReturns', ['svmh_log_squared: r holds returns as large as %g, whose squares overflow: ' ...
        'rescale them (daily percent returns are near 1)'], max(abs(r)));
end
if isempty(offset)
  offset = 0.001 * mean(d .^ 2);
end
if ~isscalar(offset) || ~isfinite(offset) || offset < 0 || (offset == 0 && any(d == 0))
  error('svmh:badOffset', 'svmh_log_squared: the offset must be a finite scalar >= 0, and > 0 when a return is zero');
end
y = log(d .^ 2 + offset);
end
