function ess = svmh_ess(x)
% SVMH_ESS  Effective sample size of the mean of one chain or of several.
%
%   ess = svmh_ess(x)          x a vector: one chain
%   ess = svmh_ess(chains)     N x M: one column a chain, M >= 1
%
%   The estimator of Vehtari, Gelman, Simpson, Carpenter and Buerkner (2021)
%   for the mean: every chain split into halves (the middle draw of an odd N
%   dropped), the autocorrelations of all halves combined with the variance
%   between them, rho_t = 1 - (W - mean autocovariance at lag t) / var+, summed
%   by Geyer's initial positive and monotone sequences of adjacent pairs with
%   the even lag after them, and ess = S / tau over the S draws of the halves.
%   It is the ess column of svmh_summary (whose mcse is sd / sqrt(ess)) and of
%   svmh --summary. An AR(1) chain with coefficient rho has ess / N close to
%   (1 - rho) / (1 + rho). NaN when it cannot be judged: halves of fewer than
%   3 draws, a draw that is not finite, or draws all equal.
%
%   See also SVMH_DIAGNOSTICS, SVMH_SUMMARY.

if ~isnumeric(x) || ~isreal(x) || ndims(x) ~= 2
  error('svmh:badArgument', 'svmh_ess: x must be a real vector (one chain) or an N x M matrix of chains');
end
if isvector(x)
  x = x(:);
end
ess = svmh_library('ess', full(double(x)));
end
