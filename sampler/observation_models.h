#ifndef SVMH_SAMPLER_OBSERVATION_MODELS_H
#define SVMH_SAMPLER_OBSERVATION_MODELS_H

// The observation term of each model the block kernel can sample, as one set
// of free functions per model: the log-density of point t's observation given
// h_t = x, up to a constant in x, and its first derivative and minus its
// second derivative in x. The mode search takes the derivatives, the
// acceptance the log-density. A model's view refers to the caller's series.

#include <cmath>
#include <cstdint>

#include "observation_term.h"

namespace svmh {

// d/dx and -d^2/dx^2 of a point's observation log-density at x.
struct observation_slope {
  double gradient;
  double curvature;
};

// y_t = log(d_t^2 + c): exp(y_t - h_t) is chi-square with k degrees of freedom.
struct log_chi_square_observations {
  const double* y;
  double half_k;  // k*0.5
};

inline double observation_log_density(const log_chi_square_observations& m, int32_t t, double x) {
  return observation_term(m.half_k, m.y[t], x);
}

inline observation_slope observation_derivatives(const log_chi_square_observations& m, int32_t t,
                                                 double x) {
  const double e = std::exp(m.y[t] - x);
  return {e * 0.5 - m.half_k, e * 0.5};
}

// The returns themselves, r_t = exp(h_t/2) e_t with e_t standard normal:
// log N(r_t; 0, exp(h_t)) = -h_t/2 - r_t^2 exp(-h_t)/2 + const. A NaN return
// is a missing day: no observation, so 0 and derivatives 0. A zero return
// keeps only -h_t/2 (r^2 exp(-x) would be 0 * inf for x below -709).
struct normal_return_observations {
  const double* r;
};

inline bool is_missing_return(double r) {
  return std::isnan(r);
}

inline double observation_log_density(const normal_return_observations& m, int32_t t, double x) {
  const double r = m.r[t];
  if (is_missing_return(r)) {
    return 0;
  }
  if (r == 0) {
    return x * (-0.5);
  }
  return x * (-0.5) - ((r * r) * std::exp(-x)) * 0.5;
}

inline observation_slope observation_derivatives(const normal_return_observations& m, int32_t t,
                                                 double x) {
  const double r = m.r[t];
  if (is_missing_return(r)) {
    return {0, 0};
  }
  if (r == 0) {
    return {-0.5, 0};
  }
  const double e = ((r * r) * std::exp(-x)) * 0.5;
  return {e - 0.5, e};
}

// The returns with leverage: the normal part z_t of day t's error and the
// next shock eta_t = (h_{t+1} - mu - phi (h_t - mu)) / sigma are correlated
// with correlation rho, so for t < T-1, z_t | eta_t ~ N(rho eta_t, 1 - rho^2),
// and day t's term couples h_t and h_{t+1}:
//   -h_t/2 - (e_t - rho eta_t)^2 / (2 (1 - rho^2)),  e_t = z_t exp(-h_t/2),
// with z_t the day's z-score (its return's deviation over the square root of
// its scale). The last day has no next shock: its term is the normal one. A
// missing day has no term at all.
struct leverage_return_observations {
  const double* z;
  int32_t T;
  double mu, phi, sigma, rho;
};

// The derivatives of a day's term in (x, next) = (h_t, h_{t+1}): the slopes,
// and minus the second derivatives, split so that a caller can keep a
// positive semi-definite part. The term is -x/2 - q^2/(2 s) in the residual
// q = e - rho eta; minus its Hessian is J J'/s with J = dq/d(x, next), the
// Gauss-Newton part (gauss_newton, cross, curvature_next), plus q e/(4 s) on
// the (x, x) element (remainder), which can be negative.
struct leverage_slope {
  double gradient, gradient_next;
  double gauss_newton, remainder, cross, curvature_next;
};

// e_t = z exp(-x/2); a zero z-score gives 0 even where exp(-x/2) overflows.
inline double leverage_standardised(double z, double x) {
  return z == 0 ? 0.0 : z * std::exp(x * (-0.5));
}

inline bool has_next_shock(const leverage_return_observations& m, int32_t t) {
  return t + 1 < m.T;
}

// Day t's term at h_t = x, h_{t+1} = next (next unused on the last day), with
// e = leverage_standardised(z_t, x) given.
inline double observation_log_density_of_error(const leverage_return_observations& m, int32_t t,
                                               double x, double e, double next) {
  if (is_missing_return(m.z[t])) {
    return 0;
  }
  if (!has_next_shock(m, t)) {
    return x * (-0.5) - (e * e) * 0.5;
  }
  const double eta = ((next - m.mu) - m.phi * (x - m.mu)) / m.sigma;
  const double q = e - m.rho * eta;
  return x * (-0.5) - (q * q) / ((1 - m.rho * m.rho) * 2);
}

inline double observation_log_density(const leverage_return_observations& m, int32_t t, double x,
                                      double next) {
  return observation_log_density_of_error(m, t, x, leverage_standardised(m.z[t], x), next);
}

inline leverage_slope observation_derivatives(const leverage_return_observations& m, int32_t t,
                                              double x, double next) {
  const double z = m.z[t];
  if (is_missing_return(z)) {
    return {0, 0, 0, 0, 0, 0};
  }
  const double e = leverage_standardised(z, x);
  if (!has_next_shock(m, t)) {
    const double half_e2 = (e * e) * 0.5;
    return {half_e2 - 0.5, 0, half_e2 * 0.5, half_e2 * 0.5, 0, 0};
  }
  const double s = 1 - m.rho * m.rho;
  const double eta = ((next - m.mu) - m.phi * (x - m.mu)) / m.sigma;
  const double q = e - m.rho * eta;
  const double jx = e * (-0.5) + (m.rho * m.phi) / m.sigma;  // dq/dx
  const double jn = -m.rho / m.sigma;                        // dq/dnext
  return {-0.5 - (q * jx) / s, -(q * jn) / s, (jx * jx) / s,
          (q * e) / (s * 4),   (jx * jn) / s, (jn * jn) / s};
}

}  // namespace svmh

#endif
