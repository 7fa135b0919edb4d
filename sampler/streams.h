#ifndef SVMH_SAMPLER_STREAMS_H
#define SVMH_SAMPLER_STREAMS_H

// The run's random streams and the three draw operations on them. The order in
// which the sampler calls these is part of its results. The sampler's own
// header, not installed: Boost.Random stays out of the public headers, and
// what a public function needs of a stream (a seed) it takes as a number.

#include <cmath>
#include <cstdint>

#include <boost/random/gamma_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

namespace svmh {

using stream = boost::random::mt19937;

// Seeds from the unsigned value with the same bit pattern: -1 gives 4294967295.
inline stream seeded_stream(int32_t seed) {
  return stream(static_cast<uint32_t>(seed));
}

// A standard normal variate.
inline double draw_normal(stream& rng) {
  return boost::random::normal_distribution<double>(0.0, 1.0)(rng);
}

// x * 2^-32 for the next 32-bit output x: one output per call, 0 possible, 1 never.
inline double draw_uniform(stream& rng) {
  return boost::random::uniform_01<double>()(rng);
}

// A gamma variate with mean shape*scale; the second parameter is a scale, not a rate.
inline double draw_gamma(stream& rng, double shape, double scale) {
  return boost::random::gamma_distribution<double>(shape, scale)(rng);
}

// Gamma variates of one shape a >= 1 by Marsaglia and Tsang's squeeze: for
// d = a - 1/3 and c = 1/sqrt(9d), d (1 + c x)^3 with x standard normal is
// accepted with the ratio of the gamma density to its envelope, mostly on a
// cheap bound and otherwise on its log. The variates are exactly gamma; each
// takes a normal and a uniform a try.
struct squeeze_gamma {
  double d, c;
};

inline squeeze_gamma squeeze_gamma_of(double a) {
  const double d = a - 1.0 / 3;
  return {d, 1 / std::sqrt(d * 9)};
}

// A gamma variate of unit scale.
inline double draw_gamma(stream& rng, const squeeze_gamma& g) {
  for (;;) {
    double x, v;
    do {
      x = draw_normal(rng);
      v = 1 + g.c * x;
    } while (!(v > 0));
    v = (v * v) * v;
    const double u = draw_uniform(rng);
    const double x2 = x * x;
    if (u < 1 - (x2 * x2) * 0.0331) {
      return g.d * v;
    }
    if (std::log(u) < x2 * 0.5 + g.d * ((1 - v) + std::log(v))) {
      return g.d * v;
    }
  }
}

}  // namespace svmh

#endif
