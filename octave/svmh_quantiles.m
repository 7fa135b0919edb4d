function q = svmh_quantiles(x, p)
% SVMH_QUANTILES  Quantiles of each column of x, as every svmh summary takes them.
%
%   q = svmh_quantiles(x, [0.05 0.5 0.95])     numel(p) x columns(x)
%
%   Linear between the sorted values of a column, at position 1 + (n-1)*p;
%   the tool's summaries and tables compute the same.
x = sort(x, 1);
n = size(x, 1);
q = zeros(numel(p), size(x, 2));
for i = 1:numel(p)
  at = 1 + (n - 1) * p(i);
  lo = floor(at);
  hi = min(lo + 1, n);
  q(i, :) = x(lo, :) + (at - lo) * (x(hi, :) - x(lo, :));
end
end
