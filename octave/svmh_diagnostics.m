function [rhat, ess_bulk, ess_tail] = svmh_diagnostics(chains)
% SVMH_DIAGNOSTICS  Rank-normalised split R-hat and bulk and tail effective
% sample sizes of several chains of one quantity.
%
%   [rhat, ess_bulk, ess_tail] = svmh_diagnostics(chains)
%
%   chains is N x M, one column per chain (M >= 2, N >= 4). After Vehtari,
%   Gelman, Simpson, Carpenter and Buerkner (2021): every chain is split in
%   halves (the middle draw of an odd N dropped), all draws are replaced by
%   the normal scores of their ranks, Phi^-1((r - 3/8) / (S + 1/4)) with ties
%   given their mean rank, and
%     rhat     the larger of the R-hat of the scores and of the scores of
%              |x - median(x)|, which sees chains that differ in spread only;
%              R-hat is sqrt(var+ / W), var+ = (N-1)/N W + var(chain means);
%     ess_bulk the effective sample size of the scores: the chains'
%              autocorrelations combined, 1 - (W - mean autocovariance) / var+,
%              summed in Geyer's initial monotone sequence of adjacent pairs;
%     ess_tail the smaller of those of the indicators x <= q05 and x <= q95.
%   Values above 1.01 of rhat say that the chains have not yet found the same
%   law (svmh_summary warns, svmh:highRhat). svmh --chains N computes the same.
%
%   See also SVMH_SUMMARY, SVMH_ESS.

if ~isnumeric(chains) || ~isreal(chains) || ndims(chains) ~= 2 || columns(chains) < 2 || rows(chains) < 4
  rhat = NaN; ess_bulk = NaN; ess_tail = NaN;
  return;
end
half = floor(rows(chains) / 2);
x = double([chains(1:half, :), chains(end - half + 1:end, :)]);
scores = normal_scores(x);
folded = normal_scores(abs(x - median(x(:))));
rhat = max(basic_rhat(scores), basic_rhat(folded));
ess_bulk = basic_ess(scores);
q = svmh_quantiles(x(:), [0.05 0.95]);
ess_tail = min(basic_ess(double(x <= q(1))), basic_ess(double(x <= q(2))));
end

function z = normal_scores(x)
v = x(:);
S = numel(v);
[~, order] = sort(v);
r = zeros(S, 1);
r(order) = 1:S;
[~, ~, group] = unique(v);
mean_rank = accumarray(group(:), r) ./ accumarray(group(:), 1);
p = (mean_rank(group(:)) - 0.375) / (S + 0.25);
z = reshape(-sqrt(2) * erfcinv(2 * p), size(x));
end

function [W, var_plus, d] = variances(x)
N = rows(x);
m = mean(x, 1);
d = x - m;
W = mean(sum(d .^ 2, 1) / (N - 1));
B_over_N = sum((m - mean(m)) .^ 2) / (columns(x) - 1);
var_plus = (N - 1) / N * W + B_over_N;
end

function r = basic_rhat(x)
[W, var_plus] = variances(x);
if ~(W > 0)
  if var_plus > 0
    r = Inf;
  else
    r = 1;
  end
  return;
end
r = sqrt(var_plus / W);
end

function e = basic_ess(x)
[N, M] = size(x);
S = N * M;
[W, var_plus, d] = variances(x);
if ~(var_plus > 0)
  e = S;
  return;
end
rho = @(t) 1 - (W - mean(sum(d(1:N - t, :) .* d(1 + t:N, :), 1) / N)) / var_plus;
total = 0;
previous = Inf;
for t = 0:2:N - 2
  pair = rho(t) + rho(t + 1);
  if ~(pair > 0)
    break;
  end
  pair = min(pair, previous);
  total = total + pair;
  previous = pair;
end
e = S / max(2 * total - 1, 1 / log10(S));
end
