function ess = svmh_ess(x)
% SVMH_ESS  Effective sample size of a chain, by Geyer's initial monotone
% sequence estimator.
%
%   ess = svmh_ess(x)
%
%   With autocovariances g_k (divisor N) of the chain x, the sums of adjacent
%   pairs G_m = g_{2m} + g_{2m+1} are taken while they stay positive, each
%   capped by the one before so that the sequence is monotone; then
%   ess = N * g_0 / (2 * sum(G_m) - g_0). An AR(1) chain with coefficient rho
%   has ess / N close to (1 - rho) / (1 + rho). A constant chain gives N.

x = double(x(:));
n = numel(x);
if n < 4
  ess = n;
  return;
end
d = x - mean(x);
g0 = (d' * d) / n;
if g0 <= 0
  ess = n;
  return;
end
total = 0;
previous = Inf;
for m = 0:floor((n - 2) / 2)
  pair = autocovariance(d, 2 * m) + autocovariance(d, 2 * m + 1);
  if pair <= 0
    break;
  end
  pair = min(pair, previous);
  total = total + pair;
  previous = pair;
end
ess = n * g0 / (2 * total - g0);
end

function g = autocovariance(d, k)
n = numel(d);
g = (d(1:n - k)' * d(1 + k:n)) / n;
end
