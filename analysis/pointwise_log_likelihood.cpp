#include <svmh/pointwise_log_likelihood.h>

#include <cmath>
#include <limits>

#include <boost/math/special_functions/gamma.hpp>

#include "day_log_densities.h"
#include "draw_parameters.h"

namespace svmh {

namespace {

constexpr double log_two = 0.693147180559945309417232121458176568;
constexpr double log_two_pi = day_density::log_two_pi;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// e = d exp(-h/2), 0 for d = 0 even where exp(-h/2) overflows.
double standardised(double d, double h) {
  return d == 0 ? 0.0 : d * std::exp(h * (-0.5));
}

// The log density of day t's return of draw i, d = r_t - m_t from its mean.
double day_log_density(const returns_model& model, const draw_parameters& d, const arma::mat& paths,
                       arma::uword i, arma::uword t, double dev) {
  const bool t_errors = model.errors == return_errors::student_t;
  const double h = paths(i, t);
  if (!model.leverage || t + 1 >= paths.n_cols) {
    return t_errors ? unit_t_return_log_density(dev, h, d.nu)
                    : normal_return_log_density(standardised(dev, h), h);
  }
  // Under leverage, given the next shock: the error's law is shifted and narrowed.
  const double e = standardised(dev, h);
  const double m = d.rho * next_shock(paths, i, t, d);
  const double v = 1 - d.rho * d.rho;
  if (t_errors) {
    return leverage_t_log_density(e, m, v, d.nu) - 0.5 * h;
  }
  const double q = e - m;
  return (-0.5 * (q * q) / v - 0.5 * std::log(v) - 0.5 * log_two_pi) - 0.5 * h;
}

}  // namespace

arma::mat log_square_log_likelihood(const arma::vec& y, const arma::mat& path_draws, double k) {
  const double a = k * 0.5;
  const double constant = -a * log_two - (k > 0 ? boost::math::lgamma(a) : not_a_number);
  arma::mat out(path_draws.n_rows, path_draws.n_cols);
  for (arma::uword t = 0; t < path_draws.n_cols; ++t) {
    for (arma::uword i = 0; i < path_draws.n_rows; ++i) {
      const double w = y(t) - path_draws(i, t);
      out(i, t) = (a * w - 0.5 * std::exp(w)) + constant;
    }
  }
  return out;
}

arma::mat returns_log_likelihood(const arma::vec& r, const returns_model& model,
                                 const arma::mat& param_draws, const arma::mat& path_draws) {
  arma::mat out(path_draws.n_rows, r.n_elem);
  for (arma::uword i = 0; i < path_draws.n_rows; ++i) {
    const draw_parameters d = parameters_of_draw(param_draws, i, model);
    for (arma::uword t = 0; t < r.n_elem; ++t) {
      if (std::isnan(r(t))) {
        out(i, t) = not_a_number;
        continue;
      }
      out(i, t) = day_log_density(model, d, path_draws, i, t,
                                  r(t) - draw_mean(param_draws, i, d, model.regressors, t));
    }
  }
  return out;
}

// With g = 1/l ~ Gamma(a = nu/2, rate b = (nu - 2)/2) and u = sqrt(g) = exp(s),
//   p(e) = 2 b^a / (Gamma(a) sqrt(2 pi v)) * integral of exp(phi(s)) ds,
//   phi(s) = (nu + 1) s - A u^2 + B u - m^2/(2v),  A = b + e^2/(2v), B = e m / v,
// unimodal in s with its mode where 2 A u^2 - B u = nu + 1 and
// phi'' = -(nu + 1) - 2 A u^2 there. The integrand is entire and decays at
// least exponentially, so the trapezoid rule converges geometrically.
double leverage_t_log_density(double e, double m, double v, double nu) {
  const double b = (nu - 2) * 0.5;
  const double A = b + (e * e) / (v * 2);
  const double B = (e * m) / v;
  const double power = nu + 1;
  const auto phi = [&](double s) {
    const double u = std::exp(s);
    return power * s - (A * u) * u + B * u;
  };
  const double u_mode = (B + std::sqrt(B * B + (A * power) * 8)) / (A * 4);
  const double s_mode = std::log(u_mode);
  const double top = phi(s_mode);
  const double scale = 1 / std::sqrt(power + (A * u_mode) * (u_mode * 2));
  const double step = std::fmin(scale * 0.5, 0.1);
  constexpr double far = -40;  // terms below exp(-40) of the largest are left off
  double sum = 1;              // the mode's term
  for (const double direction : {-1.0, 1.0}) {
    for (int j = 1;; ++j) {
      const double drop = phi(s_mode + direction * (step * j)) - top;
      if (!(drop > far)) {
        break;
      }
      sum += std::exp(drop);
    }
  }
  const double a = nu * 0.5;
  return (log_two + a * std::log(b) - boost::math::lgamma(a) - 0.5 * (log_two_pi + std::log(v))) +
         (top - (m * m) / (v * 2)) + std::log(sum * step);
}

}  // namespace svmh
