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

}  // namespace svmh

#endif
