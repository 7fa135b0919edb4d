#ifndef SVMH_ANALYSIS_DRAW_PARAMETERS_H
#define SVMH_ANALYSIS_DRAW_PARAMETERS_H

// One stored draw's parameters of a model on the returns, read from the
// columns of returns_parameter_names: phi, mu, sigma, nu (t errors), rho
// (leverage), then beta_0, beta_1, ...

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

struct draw_parameters {
  double phi = 0, mu = 0, sigma = 0;
  double nu = 0, rho = 0;  // 0 where the model has none
  arma::uword first_beta = 3;
};

inline draw_parameters parameters_of_draw(const arma::mat& p, arma::uword i,
                                          const returns_model& model) {
  draw_parameters d{p(i, 0), p(i, 1), p(i, 2)};
  arma::uword column = 3;
  if (model.errors == return_errors::student_t) {
    d.nu = p(i, column++);
  }
  if (model.leverage) {
    d.rho = p(i, column++);
  }
  d.first_beta = column;
  return d;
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
