#ifndef SVMH_VALIDATION_CALIBRATION_H
#define SVMH_VALIDATION_CALIBRATION_H

// Simulation-based calibration: draw parameters from the prior and data from
// the model, run the sampler on the data, and rank each true value among the
// stored draws. For a sampler of the right posterior every rank is uniform on
// 0..L.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>

namespace svmh {

struct calibration_design {
  std::string name;
  sampler_settings settings;  // priors and starting values of every run
  int32_t T;
  int32_t replications;
  int32_t n_burn;
  int32_t n_thin;
  int32_t n_draws;  // L, the stored draws each true value is ranked among
  int32_t bins;     // the rank histogram's bins; must divide L + 1
  uint32_t seed;
  int threads;
  chain_kernel kernel = chain_kernel::single;
  // A model of the returns themselves (block kernel) with its missing days,
  // in place of the model on y; its nu and beta are ranked too.
  std::optional<returns_model> returns = std::nullopt;
  std::vector<arma::uword> missing = {};
  int mean_lags = 0;  // an AR(p) mean, as joint_design's
};

struct rank_histogram {
  std::string name;         // "phi", "mu", "sigma", "h_0", ...
  std::vector<int> counts;  // per bin
  double chi_square;        // against the uniform law, bins - 1 degrees of freedom
};

// Runs the replications (on `threads` threads; the result does not depend on
// how many) and returns one histogram per ranked quantity.
// A parameter the settings hold has no histogram.
std::vector<rank_histogram> run_calibration(const calibration_design& design);

// The chi-square value that a correct sampler exceeds, in any of `n_histograms`
// histograms of `bins` bins, with probability below `family_alpha`.
double calibration_threshold(std::size_t n_histograms, int bins, double family_alpha);

}  // namespace svmh

#endif
