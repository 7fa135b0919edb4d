#ifndef SVMH_DRAWS_SUMMARY_H
#define SVMH_DRAWS_SUMMARY_H

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/chain_diagnostics.h>
#include <svmh/quantiles.h>
#include <svmh/sampler.h>

namespace svmh {

// The summary's effective sample size of one chain: ess_mean of it alone
// (chain_diagnostics.h), from its two halves.
double effective_sample_size(const std::vector<double>& x);

// One quantity's row of the summary. mean, sd (divisor S - 1) and the
// quantiles are those of all S draws together; ess is ess_mean of the chains
// (for one chain as for several: its halves, or the halves of all chains, with
// the variance between them) and mcse the Monte Carlo error of the mean,
// sd / sqrt(ess); with several chains, diagnostics holds R-hat and the bulk and
// tail effective sample sizes (NaN for one chain, whose table leaves them out).
struct summary_row {
  std::string name;
  double mean = 0, sd = 0, q05 = 0, q50 = 0, q95 = 0, ess = 0, mcse = 0;
  std::size_t chains = 1;
  chain_diagnostics diagnostics{};
};

summary_row summarize(const std::string& name, const std::vector<double>& x);

// Over chains of one length each.
summary_row summarize(const std::string& name, const std::vector<std::vector<double>>& chains);

// The times (0-based) whose volatility the summary shows: the first, the
// middle ((T-1)/2, shown as floor((T+1)/2) counted from 1) and the last.
std::vector<arma::uword> summary_times(arma::uword T);

// phi, mu, sigma and the volatility exp(h_t/2) at `times`, whose draws of h_t
// are the columns of path_columns, in that order.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws,
                                         const arma::mat& path_columns,
                                         const std::vector<arma::uword>& times);

// The same over several chains, one matrix of each kind per chain; the
// parameters' rows are the first names.size() columns of param_draws, so named.
std::vector<summary_row> summarize_chain_draws(const std::vector<arma::mat>& param_draws,
                                               const std::vector<arma::mat>& path_columns,
                                               const std::vector<arma::uword>& times,
                                               const std::vector<std::string>& names = {"phi", "mu",
                                                                                        "sigma"});

// The same from whole paths (or none): the volatility at summary_times.
std::vector<summary_row> summarize_draws(const arma::mat& param_draws, const arma::mat* path_draws);

// The summary's warnings, each one line without a prefix, empty when there is
// none: the rows whose effective sample size is below the shared constant
// ess_warning or cannot be judged, and, with several chains, those whose R-hat
// is above rhat_warning or cannot be judged. The rows named in `held`, the
// parameters a run held at a value, are left out: their draws are that value,
// which is no sign of a chain that failed to move.
struct summary_warnings {
  std::string low_ess;
  std::string high_rhat;
};
summary_warnings warnings_of(const std::vector<summary_row>& rows,
                             const std::vector<std::string>& held = {});

// The names of the parameters `held` holds, in the draws' order (phi, mu,
// sigma, nu, rho). Throws only std::bad_alloc.
std::vector<std::string> held_parameter_names(const held_parameters& held);

// The table: a header and a line a row; with several chains also R-hat and the
// bulk and tail effective sample sizes.
std::string summary_rows_text(const std::vector<summary_row>& rows);

// The table and its warnings, each as a line "warning: ...": what the tool prints.
std::string summary_table(const std::vector<summary_row>& rows,
                          const std::vector<std::string>& held = {});

}  // namespace svmh

#endif
