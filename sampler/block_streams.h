#ifndef SVMH_SAMPLER_BLOCK_STREAMS_H
#define SVMH_SAMPLER_BLOCK_STREAMS_H

// The streams of a sweep's blocks. Each block of a sweep draws from a stream
// of its own, so that the blocks of one phase can be drawn in any order, on
// any number of threads, with the same results. A sweep's key is two 32-bit
// outputs of the chain's stream, so the blocks' streams are fixed by the seed,
// the iteration and the block's place in the sweep.

#include <cstdint>

#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>

#include "streams.h"

namespace svmh {

// A 64-bit mixing function (the finaliser of the splitmix64 sequence): each
// output bit depends on every input bit.
inline uint64_t mix_bits(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// The mixed values of a counter that steps by an odd constant: a sequence
// whose outputs pass the usual batteries of tests, 32 bits (the upper half)
// an output.
struct block_stream {
  using result_type = uint32_t;
  uint64_t counter = 0;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return UINT32_MAX; }
  result_type operator()() {
    counter += 0x9e3779b97f4a7c15u;
    return static_cast<result_type>(mix_bits(counter) >> 32);
  }
};

// The sweep's key: the chain's next two outputs, the first the upper half.
inline uint64_t draw_sweep_key(stream& chain_rng) {
  const uint64_t upper = chain_rng();
  const uint64_t lower = chain_rng();
  return (upper << 32) | lower;
}

// The stream of the sweep's block b (0 the first, at t = 0).
inline block_stream block_stream_of(uint64_t sweep_key, int32_t b) {
  return {mix_bits(sweep_key ^ mix_bits(static_cast<uint64_t>(b) + 1))};
}

inline double draw_normal(block_stream& rng) {
  return boost::random::normal_distribution<double>(0.0, 1.0)(rng);
}

// x * 2^-32 for the next output x, as draw_uniform on the chain's stream.
inline double draw_uniform(block_stream& rng) {
  return boost::random::uniform_01<double>()(rng);
}

}  // namespace svmh

#endif
