#ifndef SVMH_TESTS_ROLL_SUPPORT_H
#define SVMH_TESTS_ROLL_SUPPORT_H

// The fits of the rolling forecasts' tests: the default settings, short runs.

#include <cstdint>

#include <svmh/rolling.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>

namespace svmh {

// The fit of a roll of returns (input y: of y itself).
inline fit_request short_roll_fit(int32_t n_iter, int32_t n_burn, int32_t n_thin, int32_t seed,
                                  chain_kernel kernel = chain_kernel::single) {
  fit_request fit = default_fit_request();
  fit.controls.n_iter = n_iter;
  fit.controls.n_burn = n_burn;
  fit.controls.n_thin = n_thin;
  fit.controls.seed = seed;
  fit.kernel = kernel;
  return fit;
}

}  // namespace svmh

#endif
