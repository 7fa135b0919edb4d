#ifndef SVMH_SAMPLER_INNOVATION_RECURSION_H
#define SVMH_SAMPLER_INNOVATION_RECURSION_H

// The path rebuilt from its standardised innovations, as the non-centred
// steps move it:
//   h_t = mu + sigma w_t,  w_0 = u_0 / sqrt(1 - phi^2),  w_t = phi w_{t-1} + u_t,
// (w_0 = u_0 sqrt(h0_scale) under a given law of h_0),
// with the first two derivatives of w_t in phi carried along:
//   w'_0 = w_0 phi / (1 - phi^2),  w''_0 = w_0 (1 + 2 phi^2) / (1 - phi^2)^2,
//   w'_t = w_{t-1} + phi w'_{t-1},  w''_t = 2 w'_{t-1} + phi w''_{t-1}.
// A long series is rebuilt in the fixed chunks of chunked_sums.h, each chunk
// started from its predecessor's end.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "chunked_sums.h"
#include "worker_pool.h"

namespace svmh {

// The recursion's value at a point, w_t, and its first two derivatives in phi.
struct innovation_state {
  double w, w1, w2;
};

// From point t-1 to point t, with u_t.
inline innovation_state next_state(const innovation_state& v, double phi, double u) {
  return {phi * v.w + u, v.w + phi * v.w1, v.w1 * 2 + phi * v.w2};
}

// The state at t = 0 for u_0. Under a given law of h_0, N(mu, h0_scale
// sigma^2), w_0 = u_0 sqrt(h0_scale), free of phi.
inline innovation_state first_state(double u0, double phi,
                                    const std::optional<double>& h0_scale = {}) {
  if (h0_scale) {
    return {u0 * std::sqrt(*h0_scale), 0, 0};
  }
  const double q = 1 - phi * phi;
  const double w_first = u0 / std::sqrt(q);
  return {w_first, (w_first * phi) / q, (w_first * (phi * phi * 2 + 1)) / (q * q)};
}

// u_t from the path: u_0 = (h_0 - mu) sqrt(1 - phi^2) / sigma (under a given
// law of h_0, (h_0 - mu) / (sigma sqrt(h0_scale))) and
// u_t = (h_t - mu - phi (h_{t-1} - mu)) / sigma, shared out in chunks.
void set_innovations(const double* h, int32_t T, double mu, double sigma, double phi, double* u,
                     worker_pool* workers, const std::optional<double>& h0_scale = {});

// The state of each chunk's last point (chunked_sums.h) for the recursion
// from `first` (the state at t = 0), into `ends`: the chunks' own recursions
// from 0 side by side, then each end carried into the next by the
// recursion's linear map over a chunk's length, so that the ends do not
// depend on the number of workers.
void find_chunk_ends(const double* u, int32_t T, double phi, const innovation_state& first,
                     std::vector<innovation_state>& ends, worker_pool* workers);

// The recursion's state at the start of the chunk that begins at `begin`:
// `first` for the first chunk, else its predecessor's end.
inline innovation_state chunk_start(int32_t begin, const innovation_state& first,
                                    const std::vector<innovation_state>& ends) {
  return begin == 0 ? first : ends[static_cast<std::size_t>(begin / sum_chunk_points - 1)];
}

}  // namespace svmh

#endif
