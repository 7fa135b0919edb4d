#ifndef SVMH_CHAIN_DIAGNOSTICS_H
#define SVMH_CHAIN_DIAGNOSTICS_H

#include <limits>
#include <vector>

namespace svmh {

// Convergence diagnostics and effective sample sizes of one quantity over M >= 1
// chains of N draws each, the estimators of Vehtari, Gelman, Simpson, Carpenter and
// Buerkner (2021). Every chain is split into halves (of an odd N the middle draw is
// dropped), so that a chain that drifts disagrees with itself, and
//   rhat     = the larger of the R-hat of the normal scores of the ranks of the halves
//              and of the scores of the folded draws |x - median(x)|, which see a
//              difference of spread that the location misses;
//   ess_bulk = the effective sample size of the scores of the halves;
//   ess_tail = the smaller of those of the indicators x <= q05 and x <= q95, with the
//              quantiles (and the median of the folding) taken over all the draws.
// A value is NaN when it cannot be judged: chains of different lengths, halves too
// short (R-hat needs 2 draws a half, an effective sample size 3), a draw that is
// not finite, or draws (or the folded draws) that are all equal.
struct chain_diagnostics {
  double rhat = std::numeric_limits<double>::quiet_NaN();
  double ess_bulk = std::numeric_limits<double>::quiet_NaN();
  double ess_tail = std::numeric_limits<double>::quiet_NaN();
};

// Throws nothing; std::bad_alloc aside.
chain_diagnostics diagnose_chains(const std::vector<std::vector<double>>& chains);

// The effective sample size of the mean: basic_ess of the halves, as drawn (not
// ranked). The summary's ess, and the n of its Monte Carlo error sd / sqrt(n).
double ess_mean(const std::vector<std::vector<double>>& chains);

// R-hat of chains as given, not split or ranked: sqrt(var+ / W), var+ = (N-1)/N W
// + B/N, W the mean within-chain variance and B/N the variance of the chain
// means. Infinite when every chain is constant but not all at one value.
double basic_rhat(const std::vector<std::vector<double>>& chains);

// The effective sample size of chains as given, S / tau for S = M N draws: the
// autocorrelations rho_t = 1 - (W - mean autocovariance at lag t) / var+ (rho_0 = 1)
// summed by Geyer's initial positive and monotone sequences of adjacent pairs,
// tau = -1 + 2 (the pairs' sum) + the even lag of the first pair left out when it
// is positive, and tau at least 1 / log10(S).
double basic_ess(const std::vector<std::vector<double>>& chains);

}  // namespace svmh

#endif
