#ifndef SVMH_ANALYSIS_DRAW_PARAMETERS_H
#define SVMH_ANALYSIS_DRAW_PARAMETERS_H

// What one stored draw of a model on the returns gives each day: its mean
// and its next volatility shock, from the draw's parameters
// (parameters_of_draw, <svmh/returns_model.h>).

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

// Row i of a model's parameter draws.
inline draw_parameters parameters_of_draw(const arma::mat& p, arma::uword i,
                                          const returns_model& model) {
  return parameters_of_draw(p, i, model.errors, model.leverage);
}

// m_t = x_t' beta of draw i; 0 without regressors.
inline double draw_mean(const arma::mat& p, arma::uword i, const draw_parameters& d,
                        const arma::mat& X, arma::uword t) {
  double m = 0;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    m += X(t, j) * p(i, d.first_beta + j);
  }
  return m;
}

// The next volatility shock eta_t of day t < T - 1 of path row i.
inline double next_shock(const arma::mat& paths, arma::uword i, arma::uword t,
                         const draw_parameters& d) {
  return ((paths(i, t + 1) - d.mu) - d.phi * (paths(i, t) - d.mu)) / d.sigma;
}

}  // namespace svmh

#endif
