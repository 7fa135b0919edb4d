/*
 * Words the warning for a chain whose state stopped being finite; it does not check that such an
 * iteration was recorded.
 */
#include <svmh/run_health.h>

namespace svmh {

std::string non_finite_draws_warning(const run_health& health) {
  return "the chain's state became infinite or NaN at iteration " +
         std::to_string(health.first_non_finite_iteration) +
         ", and the draws from there on are not numbers one can use: the settings make a "
         "conditional law improper (check the priors' scales against the data)";
}

}  // namespace svmh
