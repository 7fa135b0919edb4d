#ifndef SVMH_TESTS_ROLL_SUPPORT_H
#define SVMH_TESTS_ROLL_SUPPORT_H

// The fits of the rolling forecasts' tests: the default settings, short runs.

#include <cstdint>

#include <svmh/rolling.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>

namespace svmh {

inline roll_fit short_roll_fit(int32_t n_iter, int32_t n_burn, int32_t n_thin, int32_t seed,
                               chain_kernel kernel = chain_kernel::single) {
  roll_fit fit;
  fit.settings = default_settings();
  fit.controls = default_run_controls();
  fit.controls.n_iter = n_iter;
  fit.controls.n_burn = n_burn;
  fit.controls.n_thin = n_thin;
  fit.controls.seed = seed;
  fit.kernel = kernel;
  return fit;
}

}  // namespace svmh

#endif
