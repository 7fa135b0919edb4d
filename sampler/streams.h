#ifndef SVMH_SAMPLER_STREAMS_H
#define SVMH_SAMPLER_STREAMS_H

// The run's random streams and the three draw operations on them. The order in
// which the sampler calls these is part of its results. The sampler's own
// header, not installed: Boost.Random stays out of the public headers, and
// what a public function needs of a stream (a seed) it takes as a number.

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

}  // namespace svmh

#endif
