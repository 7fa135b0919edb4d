function [rhat, ess_bulk, ess_tail] = svmh_diagnostics(chains)
% SVMH_DIAGNOSTICS  Rank-normalised split R-hat and bulk and tail effective
% sample sizes of chains of one quantity.
%
%   [rhat, ess_bulk, ess_tail] = svmh_diagnostics(chains)
%
%   chains is N x M, one column a chain (M >= 1; a single chain is judged by
%   its two halves). The estimators of Vehtari, Gelman, Simpson, Carpenter and
%   Buerkner (2021): every chain is split into halves (the middle draw of an
%   odd N dropped), the draws of all halves are replaced by the normal scores
%   of their ranks, Phi^-1((r - 3/8) / (S + 1/4)) with ties given their mean
%   rank, and
%     rhat     the larger of the R-hat of the scores and of the scores of
%              |x - median(x)| (the median of all draws), which sees chains
%              that differ in spread only; R-hat is sqrt(var+ / W),
%              var+ = (N-1)/N W + var(chain means);
%     ess_bulk the effective sample size of the scores (as SVMH_ESS);
%     ess_tail the smaller of those of the indicators x <= q05 and x <= q95,
%              the quantiles those of all draws.
%   Values above 1.01 of rhat say that the chains have not yet found the same law (svmh_summary warns,
%   svmh:highRhat). NaN where nothing can be judged: chains shorter than 4
%   draws (6 for the effective sample sizes), a draw that is not finite, or
%   draws all equal. svmh --chains N, the Python package and svmh_summary
%   compute the same, with the same code.
%
%   See also SVMH_SUMMARY, SVMH_ESS.

if ~isnumeric(chains) || ~isreal(chains) || ndims(chains) ~= 2
  error('svmh:badArgument', 'svmh_diagnostics: chains must be a real N x M matrix, a column a chain');
end
[rhat, ess_bulk, ess_tail] = svmh_library('diagnostics', full(double(chains)));
end
