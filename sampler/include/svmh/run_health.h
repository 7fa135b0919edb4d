#ifndef SVMH_SAMPLER_RUN_HEALTH_H
#define SVMH_SAMPLER_RUN_HEALTH_H

#include <cstdint>
#include <string>

namespace svmh {

// What a finished run says of itself besides its draws. Settings that are in
// range but degenerate (a prior mean of 1e300, say) make the state infinite
// or NaN; the chain carries such values on as they are, and the front ends
// tell the user.
struct run_health {
  int64_t first_non_finite_iteration = 0;  // 1-based; 0 when every state was finite
};

// The warning for a run whose state became infinite or NaN. Throws only
// std::bad_alloc.
[[nodiscard]] std::string non_finite_draws_warning(const run_health& health);

}  // namespace svmh

#endif
