#ifndef SVMH_VALIDATION_JOINT_DISTRIBUTION_H
#define SVMH_VALIDATION_JOINT_DISTRIBUTION_H

// The joint-distribution check: alternate a fresh draw of the data given the
// latent path with one full iteration of the sampler's kernels. The pair
// (parameters, path) of that alternation has the prior as its stationary law,
// so the draws must match the prior's moments and quantiles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>

namespace svmh {

struct joint_design {
  std::string name;
  sampler_settings prior;  // k and the prior slots; the starting values are unused
  int32_t T;
  int64_t iterations;
  int64_t prior_draws;  // direct draws from the prior for the reference values
  uint32_t seed;
  chain_kernel kernel = chain_kernel::single;
  int32_t block_length = 0;  // the block kernel's, when it runs
  // A model of the returns themselves (block kernel), with its missing days,
  // in place of the model on y; prior.k is then unused.
  std::optional<returns_model> returns = std::nullopt;
  std::vector<arma::uword> missing = {};
  // An AR(p) mean: the model's first 1 + p columns the constant and the
  // previous returns (model_simulation.h, lagged_design); 0: none.
  int mean_lags = 0;
};

// One comparison of a chain average with its value under the prior.
struct moment_check {
  std::string name;  // e.g. "sigma2 P(x < q_0.9)"
  double chain;
  double prior;
  double z;  // the difference over its standard error (batch means for the chain)
};

std::vector<moment_check> run_joint_distribution_check(const joint_design& design);

// The checks of several designs, with the threshold that a correct sampler
// exceeds in any of them with probability below `family_alpha`.
struct joint_report {
  std::vector<std::vector<moment_check>> checks;  // one list per design
  double threshold;
};

joint_report run_joint_distribution_checks(const std::vector<joint_design>& designs,
                                           double family_alpha);

// The threshold |z| must stay below so that a correct sampler fails any of
// `n_checks` comparisons with probability below `family_alpha`.
double joint_check_threshold(std::size_t n_checks, double family_alpha);

}  // namespace svmh

#endif
