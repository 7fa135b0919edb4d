#ifndef SVMH_CLI_DRAWS_SUMMARY_H
#define SVMH_CLI_DRAWS_SUMMARY_H

#include <string>
#include <vector>

#include <armadillo>

// Effective sample size of a chain by Geyer's initial monotone sequence
// estimator: sums of adjacent autocovariance pairs taken while positive and
// capped to be monotone; N * g_0 / (2 * sum - g_0).
double effective_sample_size(const std::vector<double>& x);

struct summary_row {
  std::string name;
  double mean, sd, q05, q50, q95, ess, mcse;
};

summary_row summarize(const std::string& name, const std::vector<double>& x);

// The times (0-based) whose volatility the summary shows: the first, the
// middle ((T-1)/2, shown as floor((T+1)/2) counted from 1) and the last.
std::vector<arma::uword> summary_times(arma::uword T);

// phi, mu, sigma and the volatility exp(h_t/2) at `times`, whose draws of h_t
// are the columns of path_columns, in that order.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws,
                                         const arma::mat& path_columns,
                                         const std::vector<arma::uword>& times);

// The same from whole paths (or none): the volatility at summary_times.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws, const arma::mat* path_draws);

// The table, and a warning line for effective sample sizes below 100.
std::string summary_table(const std::vector<summary_row>& rows);

#endif
