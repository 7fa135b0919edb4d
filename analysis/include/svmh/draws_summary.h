#ifndef SVMH_DRAWS_SUMMARY_H
#define SVMH_DRAWS_SUMMARY_H

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/chain_diagnostics.h>

namespace svmh {

// Effective sample size of a chain by Geyer's initial monotone sequence
// estimator: sums of adjacent autocovariance pairs taken while positive and
// capped to be monotone; N * g_0 / (2 * sum - g_0).
double effective_sample_size(const std::vector<double>& x);

struct summary_row {
  std::string name;
  double mean, sd, q05, q50, q95, ess, mcse;
  std::size_t chains = 1;
  chain_diagnostics diagnostics{};  // with several chains
};

summary_row summarize(const std::string& name, const std::vector<double>& x);

// Over several chains: the statistics of all draws together, ess the sum of
// the chains' own, mcse sd/sqrt(ess), and the diagnostics of the chains.
summary_row summarize(const std::string& name, const std::vector<std::vector<double>>& chains);

// Linear between sorted draws, at position (n-1)*p from the first.
double quantile_of_sorted(const std::vector<double>& sorted, double p);

// The times (0-based) whose volatility the summary shows: the first, the
// middle ((T-1)/2, shown as floor((T+1)/2) counted from 1) and the last.
std::vector<arma::uword> summary_times(arma::uword T);

// phi, mu, sigma and the volatility exp(h_t/2) at `times`, whose draws of h_t
// are the columns of path_columns, in that order.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws,
                                         const arma::mat& path_columns,
                                         const std::vector<arma::uword>& times);

// The same over several chains, one matrix of each kind per chain.
std::vector<summary_row> summarize_chain_draws(const std::vector<arma::mat>& param_draws,
                                               const std::vector<arma::mat>& path_columns,
                                               const std::vector<arma::uword>& times);

// The same from whole paths (or none): the volatility at summary_times.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws, const arma::mat* path_draws);

// The table, and a warning line for effective sample sizes below 100; with
// several chains also R-hat and the bulk and tail effective sample sizes,
// and a warning line for R-hat above rhat_warning_level.
std::string summary_table(const std::vector<summary_row>& rows);

}  // namespace svmh

#endif
