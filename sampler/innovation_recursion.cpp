/*
 * Takes a path to its standardised innovations and, for the way back, finds the recursion's state
 * at the end of each chunk, so that chunks can then be rebuilt side by side. The ends come from a
 * parallel pass over the chunks and a short serial pass that joins them.
 */
#include "innovation_recursion.h"

namespace svmh {

void set_innovations(const double* h, int32_t T, double mu, double sigma, double phi, double* u,
                     worker_pool* workers, const std::optional<double>& h0_scale) {
  for_each_chunk(workers, T, [&](int64_t, int32_t begin, int32_t end) {
    for (int32_t t = begin; t < end; ++t) {
      u[t] = t > 0     ? ((h[t] - mu) - phi * (h[t - 1] - mu)) / sigma
             : h0_scale ? (h[0] - mu) / (sigma * std::sqrt(*h0_scale))
                        : ((h[0] - mu) * std::sqrt(1 - phi * phi)) / sigma;
    }
  });
}

void find_chunk_ends(const double* u, int32_t T, double phi, const innovation_state& first,
                     std::vector<innovation_state>& ends, worker_pool* workers) {
  const int64_t chunks = chunk_count(T);
  ends.resize(static_cast<std::size_t>(chunks));
  for_each_chunk(workers, T, [&](int64_t c, int32_t begin, int32_t end) {
    innovation_state v = c == 0 ? first : innovation_state{0, 0, 0};
    // Chunk 0 starts at t = 1 because `first` already holds t = 0; the others start from a zero
    // state and yield only their own innovations' share.
    for (int32_t t = c == 0 ? 1 : begin; t < end; ++t) {
      v = next_state(v, phi, u[t]);
    }
    ends[static_cast<std::size_t>(c)] = v;
  });
  // The map over a whole chunk with no innovations, column by column.
  innovation_state columns[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (innovation_state& column : columns) {
    for (int32_t t = 0; t < sum_chunk_points; ++t) {
      column = next_state(column, phi, 0.0);
    }
  }
  // Must go in chunk order, since `before` has to be a finished end. Were a chunk one point long,
  // phi = 0.5, before.w = 2 and own.w = 1 would give 0.5 * 2 + 1 = 2.
  for (std::size_t c = 1; c < ends.size(); ++c) {
    const innovation_state& before = ends[c - 1];
    innovation_state& own = ends[c];
    own.w =
        ((columns[0].w * before.w + columns[1].w * before.w1) + columns[2].w * before.w2) + own.w;
    own.w1 = ((columns[0].w1 * before.w + columns[1].w1 * before.w1) + columns[2].w1 * before.w2) +
             own.w1;
    own.w2 = ((columns[0].w2 * before.w + columns[1].w2 * before.w1) + columns[2].w2 * before.w2) +
             own.w2;
  }
}

}  // namespace svmh
