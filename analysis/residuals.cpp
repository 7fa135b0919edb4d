/*
 * Turns returns into standardised residuals: each return less the sample mean, divided by the
 * volatility that the posterior median of h_t implies. The draws of all chains are pooled into one
 * matrix first, so the median is taken over every stored draw and not chain by chain.
 */
#include <svmh/residuals.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include <svmh/quantiles.h>

namespace svmh {

namespace {

// Every chain's paths one under another, once they are known to share T.
arma::mat stacked_paths(const std::vector<const arma::mat*>& path_draws, arma::uword T) {
  arma::uword rows = 0;
  for (const arma::mat* p : path_draws) {
    if (p->n_cols != T) {
      throw std::invalid_argument("the chains' paths have " + std::to_string(T) + " and " +
                                  std::to_string(p->n_cols) + " points");
    }
    rows += p->n_rows;
  }
  arma::mat all(rows, T);
  arma::uword at = 0;
  for (const arma::mat* p : path_draws) {
    // An empty chain has to be skipped: with no rows, the unsigned end index at + 0 - 1 would wrap
    // around when at is 0.
    if (p->n_rows > 0) {
      all.rows(at, at + p->n_rows - 1) = *p;
      at += p->n_rows;
    }
  }
  return all;
}

}  // namespace

arma::vec standardised_residuals(const arma::vec& returns,
                                 const std::vector<const arma::mat*>& path_draws) {
  if (path_draws.empty()) {
    throw std::invalid_argument("there are no path draws, so no posterior median of h_t");
  }
  const arma::uword T = path_draws.front()->n_cols;
  const arma::mat all = stacked_paths(path_draws, T);
  // Chains may be present and still hold no rows; their column medians would all be NaN.
  if (all.n_rows == 0) {
    throw std::invalid_argument("no draw was stored, so there is no posterior median of h_t");
  }
  if (returns.n_elem != T) {
    throw std::invalid_argument("there are " + std::to_string(returns.n_elem) +
                                " returns for paths of " + std::to_string(T) + " points");
  }
  // The mean as the log squares take it, so that d is the model's d.
  double sum = 0;
  for (arma::uword t = 0; t < T; ++t) {
    sum += returns(t);
  }
  const double mean = sum / static_cast<double>(T);
  const arma::mat median = column_quantiles(all, {0.5});
  arma::vec residuals(T);
  for (arma::uword t = 0; t < T; ++t) {
    // h is a log-variance, so exp(h / 2) is a standard deviation: a median of -8 divides by
    // exp(-4), about 0.0183.
    residuals(t) = (returns(t) - mean) / std::exp(median(0, t) / 2);
  }
  return residuals;
}

}  // namespace svmh
