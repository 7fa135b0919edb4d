#ifndef SVMH_SAMPLER_OBSERVATION_TERM_H
#define SVMH_SAMPLER_OBSERVATION_TERM_H

#include <cmath>

namespace svmh {

// Observation log-density of value x at a point with observation y_t, up to a
// constant, in the grouping every kernel uses: exp(y_t - x) is chi-square
// with k degrees of freedom; half_k is k*0.5.
inline double observation_term(double half_k, double y_t, double x) {
  return half_k * (y_t - x) - std::exp(y_t - x) * 0.5;
}

}  // namespace svmh

#endif
