#include "designs.h"

namespace {

// Priors with finite fourth moments of phi's and sigma2's effect on h_0, so
// that the batch-means errors of the second moments are well defined.
// Persistent volatility, centred near phi = 0.74:
const sampler_settings persistent = {1.0, 20.0, 3.0, -1.0, 0.5, 5.0, 0.25, 0.87, -1.0, 0.0625};
// A wide prior on phi, half of whose Beta mass lies below 0 and is cut off:
const sampler_settings wide = {1.0, 3.0, 3.0, 0.5, 1.0, 6.0, 0.3, 0.65, 0.5, 0.06};

sampler_settings with_k(sampler_settings s, double k) {
  s.k = k;
  return s;
}

}  // namespace

std::vector<joint_design> joint_designs(bool long_run) {
  const int64_t iterations = long_run ? 4000000 : 400000;
  const int64_t prior_draws = long_run ? 4000000 : 1000000;
  return {
      {"persistent prior, k = 1", with_k(persistent, 1), 10, iterations, prior_draws, 11},
      {"persistent prior, k = 4", with_k(persistent, 4), 10, iterations, prior_draws, 12},
      {"wide prior, k = 1", with_k(wide, 1), 10, iterations, prior_draws, 13},
      {"wide prior, k = 4", with_k(wide, 4), 10, iterations, prior_draws, 14},
  };
}

calibration_design calibration_design_for(bool long_run, int threads) {
  return {"persistent prior, k = 1, T = 60",
          persistent,
          60,
          long_run ? 10000 : 1000,
          500,
          10,
          99,
          10,
          2024,
          threads};
}
