#ifndef SVMH_CHAIN_DIAGNOSTICS_H
#define SVMH_CHAIN_DIAGNOSTICS_H

#include <vector>

namespace svmh {

// Convergence diagnostics over several chains of one quantity, after Vehtari,
// Gelman, Simpson, Carpenter and Buerkner (2021): every chain is split in
// halves, the draws of all halves are replaced by the normal scores of their
// ranks, and
//   rhat     = the larger of the split R-hat of the scores and of the scores of
//              |x - median(x)| (the folded draws, which see a difference of
//              scale that the location misses),
//   ess_bulk = the effective sample size of the scores over all halves,
//   ess_tail = the smaller of those of the indicators x <= q05 and x <= q95.
struct chain_diagnostics {
  double rhat = 0;
  double ess_bulk = 0;
  double ess_tail = 0;
};

// Needs at least two chains of at least four draws each, all of one length
// (else every field is NaN).
chain_diagnostics diagnose_chains(const std::vector<std::vector<double>>& chains);

// R-hat of chains as given, not split or ranked: sqrt(var+ / W) with
// var+ = (N-1)/N W + B/N, W the mean within-chain variance and B/N the
// variance of the chain means.
double basic_rhat(const std::vector<std::vector<double>>& chains);

// The effective sample size of chains as given: the autocorrelations of all
// chains combined (1 - (W - mean autocovariance at lag t) / var+), summed in
// Geyer's initial monotone sequence of adjacent pairs.
double basic_ess(const std::vector<std::vector<double>>& chains);

// The R-hat above which the summaries warn.
constexpr double rhat_warning_level = 1.01;

}  // namespace svmh

#endif
