#ifndef SVMH_POINTWISE_LOG_LIKELIHOOD_H
#define SVMH_POINTWISE_LOG_LIKELIHOOD_H

// Each day's log density of its observation given one stored draw's path and
// parameters, normalised (the constants kept), as leave-one-out cross-
// validation and information criteria take them: an n x T matrix, a row a
// stored draw, a column a day, NaN on a missing day (no observation).

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

// The model on y: exp(y_t - h_t) is chi-square with k degrees of freedom, so
//   log p(y_t | h_t) = (k/2)(y_t - h_t) - exp(y_t - h_t)/2 - (k/2) log 2 - lgamma(k/2).
// path_draws n x T, y T values. Validates nothing: y must have T elements
// (Armadillo's std::out_of_range otherwise); k <= 0 gives NaN.
[[nodiscard]] arma::mat log_square_log_likelihood(const arma::vec& y, const arma::mat& path_draws,
                                                  double k);

// A model on the returns (returns_model.h), r and model as the design makes
// them (make_returns_design: NaN on a day without a return or a mean),
// param_draws with the columns of returns_parameter_names(model). The density
// of r_t given the draw's h_t, its parameters and the mean m_t = x_t' beta,
// with e_t = (r_t - m_t) exp(-h_t/2) and the Jacobian exp(-h_t/2):
//   normal errors:  log N(e_t; 0, 1) - h_t/2;
//   t errors:       the unit-variance t_nu density of e_t, less h_t/2;
//   leverage:       given the next shock eta_t = (h_{t+1} - mu - phi (h_t - mu))/sigma,
//                   the normal part of e_t is N(rho eta_t, 1 - rho^2), and
//                   under t errors its scale l_t ~ IG(nu/2, (nu - 2)/2) is
//                   integrated out numerically (no closed form); the last
//                   day has no next shock and takes the law without leverage.
// Validates nothing: Armadillo's std::out_of_range for draws with fewer
// columns than the model's parameters or a path shorter than r.
[[nodiscard]] arma::mat returns_log_likelihood(const arma::vec& r, const returns_model& model,
                                               const arma::mat& param_draws,
                                               const arma::mat& path_draws);

// log of the density at e of sqrt(l) z, l ~ IG(nu/2, (nu - 2)/2) and z ~ N(m, v):
// the unit-variance t_nu for m = 0, v = 1. A trapezoid rule in log(1/sqrt(l))
// about its mode, with a step of at most 0.1 and half the mode's scale, out to
// where the terms fall below exp(-40) of the largest: good to about 1e-14
// relative. nu > 2, v > 0.
[[nodiscard]] double leverage_t_log_density(double e, double m, double v, double nu);

}  // namespace svmh

#endif
