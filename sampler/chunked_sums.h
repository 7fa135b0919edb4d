#ifndef SVMH_SAMPLER_CHUNKED_SUMS_H
#define SVMH_SAMPLER_CHUNKED_SUMS_H

// Sums over a long series shared out among a run's workers with results that
// do not depend on how many there are: the series is cut into chunks of a
// fixed length, each chunk summed in increasing t from 0, and the chunks' sums
// added in their order. A series of one chunk is summed as a plain loop would.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "worker_pool.h"

namespace svmh {

constexpr int32_t sum_chunk_points = 4096;

inline int64_t chunk_count(int32_t T) {
  return T <= 0 ? 0 : 1 + (T - 1) / sum_chunk_points;
}

// Runs pass(c, begin, end) for every chunk c = [begin, end) of [0, T), the
// chunks shared out among the workers in contiguous runs (all on the calling
// thread for a series of one chunk).
template <typename Pass>
void for_each_chunk(worker_pool* workers, int32_t T, Pass&& pass) {
  const int64_t chunks = chunk_count(T);
  const int32_t count = chunks > 1 ? worker_count(workers) : 1;
  auto job = [&](int32_t w) {
    for (int64_t c = chunks * w / count; c < chunks * (w + 1) / count; ++c) {
      const auto begin = static_cast<int32_t>(c * sum_chunk_points);
      pass(c, begin, std::min(T, begin + sum_chunk_points));
    }
  };
  if (count > 1) {
    run_on_workers(workers, job);
  } else {
    job(0);
  }
}

// pass(begin, end) runs over [begin, end) and returns its N sums; `partials`
// is room of the caller's for the chunks' sums.
template <std::size_t N, typename Pass>
std::array<double, N> sum_in_chunks(worker_pool* workers, int32_t T, std::vector<double>& partials,
                                    Pass&& pass) {
  const int64_t chunks = chunk_count(T);
  partials.resize(static_cast<std::size_t>(chunks) * N);
  for_each_chunk(workers, T, [&](int64_t c, int32_t begin, int32_t end) {
    const std::array<double, N> s = pass(begin, end);
    std::copy(s.begin(), s.end(), partials.begin() + c * static_cast<int64_t>(N));
  });
  std::array<double, N> total{};
  for (int64_t c = 0; c < chunks; ++c) {
    for (std::size_t i = 0; i < N; ++i) {
      total[i] += partials[static_cast<std::size_t>(c) * N + i];
    }
  }
  return total;
}

}  // namespace svmh

#endif
