#ifndef SVMH_SHARED_CONSTANTS_H
#define SVMH_SHARED_CONSTANTS_H

// The numbers every front end shares, once: the run lengths of a fit by
// default, the most threads a run may be given, the levels at which the
// summaries warn, the offset of the log squares, the scale of returns from
// prices, the range of the annualising factor. The tool's defaults and
// --help, the Octave functions (through svmh_library('shared_constants')) and
// the Python package (svmh.shared_constants()) take them from this table, as
// the settings come from settings_table.

#include <cstdint>
#include <string_view>

#include <svmh/sampler.h>

namespace svmh {

struct shared_constant {
  const char* name;  // as the front ends name it
  double value;
  const char* meaning;  // one line
};

inline constexpr shared_constant shared_constants[] = {
    {"n_iter", 22000, "iterations of a run"},
    {"n_burn", 2000, "burn-in: iterations 1..n_burn are never stored"},
    {"n_thin", 20, "every n_thin-th iteration after the burn-in is stored"},
    {"seed", 1, "seed of the first chain; chain i runs with seed + i - 1"},
    {"chains", 1, "chains of a run"},
    {"max_chains", 64, "the most chains of a run"},
    {"max_threads", 1024, "the most threads a run may be given (its chains' or its origins')"},
    {"max_horizon", 100000, "the most days a forecast goes ahead"},
    {"max_roll_days", 1e8, "the most days of a roll's step between origins, window and horizon"},
    {"rhat_warning", 1.01, "an R-hat above it warns that the chains disagree"},
    {"ess_warning", 100, "an effective sample size below it warns"},
    {"log_square_offset", 0.001,
     "the offset c of y = log(d^2 + c) as a fraction of mean(d^2), the sample variance"},
    {"price_scale", 100, "the factor of the log returns of prices: percent"},
    {"annualize_min", 1, "the least periods in a year that a volatility is annualised by"},
    {"annualize_max", 1e6, "the most periods in a year that a volatility is annualised by"},
};

// The value of the constant `name`; throws std::out_of_range for a name the
// table does not hold (a misspelt name is a fault of the caller's, found at once).
double shared_constant_value(std::string_view name);

// The run controls of a fit by default: n_iter, n_burn, n_thin and seed of
// the table.
run_controls default_run_controls();

// The seed of a forecast's own stream when none is given: ~run_seed
// (-run_seed - 1), from the seed of the run's first chain, or the table's
// seed for draws that come without their run. For run seeds >= 0 it lies
// apart from every chain's seed, so a forecast never repeats a chain's draws.
int32_t default_forecast_seed(int32_t run_seed);

}  // namespace svmh

#endif
