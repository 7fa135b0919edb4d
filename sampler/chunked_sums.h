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

// pass(begin, end) runs over [begin, end) and returns its N sums; `partials`
// is room of the caller's for the chunks' sums.
template <std::size_t N, typename Pass>
std::array<double, N> sum_in_chunks(worker_pool* workers, int32_t T, std::vector<double>& partials,
                                    Pass&& pass) {
  const int64_t chunks = T <= 0 ? 0 : 1 + (T - 1) / sum_chunk_points;
  partials.resize(static_cast<std::size_t>(chunks) * N);
  const int32_t count = chunks > 1 ? worker_count(workers) : 1;
  auto job = [&](int32_t w) {
    for (int64_t c = chunks * w / count; c < chunks * (w + 1) / count; ++c) {
      const auto begin = static_cast<int32_t>(c * sum_chunk_points);
      const std::array<double, N> s = pass(begin, std::min(T, begin + sum_chunk_points));
      std::copy(s.begin(), s.end(), partials.begin() + c * static_cast<int64_t>(N));
    }
  };
  if (count > 1) {
    run_on_workers(workers, job);
  } else {
    job(0);
  }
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
