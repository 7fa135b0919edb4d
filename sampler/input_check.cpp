/*
 * Checks a run's controls, settings and series, and returns the first problem found as an
 * identifier with a readable text, or nothing when the input passes. What each setting must
 * satisfy comes from settings_table, so a slot's rule is changed there and only a new kind of rule
 * needs code here. The whole-run check goes from the controls to the settings to the series, and
 * the single checks can also be called alone.
 */
#include <svmh/error_ids.h>
#include <svmh/input_check.h>

#include <cmath>
#include <limits>

#include <svmh/number_text.h>
#include <svmh/settings_table.h>

namespace svmh {

namespace {

// Slots and times are counted from 1 in what a user reads, as the hosts index.
input_problem slot_problem(const char* id, int slot, double value, const std::string& expected) {
  return {id, "settings slot " + std::to_string(slot + 1) + " (" + setting_name(slot) + ") is " +
                  number_text(value) + ", but must be " + expected};
}

}  // namespace

std::optional<input_problem> check_run_controls(const run_controls& c) {
  if (c.n_thin < 1) {
    return input_problem{ids::bad_thin,
                         "n_thin is " + std::to_string(c.n_thin) + ", but must be >= 1"};
  }
  // A negative burn-in would count rows for iterations that never run and
  // return their zeros as draws.
  if (c.n_burn < 0) {
    return input_problem{ids::negative_burn,
                         "n_burn is " + std::to_string(c.n_burn) + ", but must be >= 0"};
  }
  // With 0 <= n_burn <= n_iter, n_iter - n_burn fits in 32 bits.
  if (c.n_iter < c.n_burn) {
    return input_problem{ids::burn_exceeds_iter, "n_iter is " + std::to_string(c.n_iter) +
                                                     ", but must be >= n_burn (" +
                                                     std::to_string(c.n_burn) + ")"};
  }
  return std::nullopt;
}

// The fraction is cut off towards zero before the range test, so 2147483647.9 passes as 2147483647
// and 0.9 becomes 0. NaN and infinities survive the truncation and are refused, and the range test
// keeps the cast to int32_t defined.
control_number control_of_number(const std::string& name, double v) {
  const double t = std::trunc(v);
  if (!std::isfinite(t) || t < -2147483648.0 || t > 2147483647.0) {
    return {0, input_problem{ids::bad_control, name + " is " + number_text(v) +
                                                   ", but must be finite and in the 32-bit range"}};
  }
  return {static_cast<int32_t>(t), std::nullopt};
}

namespace {

std::optional<input_problem> check_series(const arma::vec& y, const run_controls& c) {
  // The length comes first, so a short series is reported as such even if it also holds a
  // non-finite value.
  if (auto problem = check_series_length(series_length(y), c.n_iter)) {
    return problem;
  }
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    if (!std::isfinite(y(t))) {
      return input_problem{ids::non_finite_series, "y_t at t = " + std::to_string(t + 1) + " is " +
                                                       number_text(y(t)) +
                                                       ", but every y_t must be finite"};
    }
  }
  return std::nullopt;
}

}  // namespace

// Here `slot` counts from 0, and its range is tested before it indexes the table. A T of 0 or less
// stands for a series not yet known.
std::optional<input_problem> check_setting(int slot, double v, int32_t T) {
  if (slot < 0 || slot >= n_settings) {
    return input_problem{ids::bad_setting, "there is no settings slot " + std::to_string(slot + 1) +
                                               ": the slots are 1 to " +
                                               std::to_string(n_settings)};
  }
  // Must precede the switch: NaN compares false with every bound there and would pass.
  if (!std::isfinite(v)) {
    return slot_problem(ids::non_finite_setting, slot, v, "a finite number");
  }
  switch (settings_table[slot].demand) {
    case setting_demand::positive:
      if (v <= 0) {
        return slot_problem(ids::bad_setting, slot, v, "> 0");
      }
      break;
    case setting_demand::above_minus_half_T:  // the gamma shape T/2 + v must be positive
      if (T <= 0 && v <= 0) {  // without a series, as if its length could be anything
        return slot_problem(ids::bad_setting, slot, v, "> 0");
      }
      // The half is taken in floating point, so an odd T keeps its fraction: for T = 5 the bound
      // is -2.5, where -2 passes (shape 0.5) and -2.5 is refused (shape 0).
      if (T > 0 && T * 0.5 + v <= 0) {
        return slot_problem(ids::bad_setting, slot, v, "> -T/2 = " + number_text(-(T * 0.5)));
      }
      break;
    case setting_demand::non_negative:
      if (v < 0) {
        return slot_problem(ids::bad_setting, slot, v, ">= 0");
      }
      break;
    case setting_demand::open_unit:  // (phi+1)/2, so phi starts in (-1, 1), also once rounded
      if (v <= 0 || v >= 1) {
        return slot_problem(
            ids::bad_setting, slot, v,
            "in (0, 1): it is (phi+1)/2, so the starting phi is " + number_text((v + v) - 1));
      }
      // A tiny v such as 1e-20 is inside (0, 1), yet 2e-20 - 1 rounds to -1. The upper end needs
      // no such test, because for v just below 1 the doubling and the subtraction are exact and
      // stay below 1.
      if ((v + v) - 1 == -1) {
        return slot_problem(ids::bad_setting, slot, v,
                            "larger: the starting phi 2*phi01_init - 1 rounds to -1, where the "
                            "stationary variance of h_0 is infinite");
      }
      break;
    case setting_demand::any:
      break;
  }
  return std::nullopt;
}

std::optional<input_problem> check_settings_but_k(const sampler_settings& settings, int32_t T) {
  // Starts at 1 because slot 0 of the table is k; moving k to another row would make this loop
  // skip the wrong setting.
  for (int slot = 1; slot < n_settings; ++slot) {
    if (auto problem = check_setting(slot, setting_slot(settings, slot), T)) {
      return problem;
    }
  }
  return std::nullopt;
}

std::optional<input_problem> check_series_length(int32_t T, int32_t n_iter) {
  // The path sweep reads both neighbours of the first point.
  if (n_iter >= 1 && T < 2) {
    return input_problem{ids::short_series,
                         "y has " + std::to_string(T) + " values, but a run needs at least 2"};
  }
  return std::nullopt;
}

std::optional<input_problem> check_run_inputs(const arma::vec& y, const sampler_settings& settings,
                                              const run_controls& controls) {
  if (auto problem = check_run_controls(controls)) {
    return problem;
  }
  const int32_t T = series_length(y);
  // T is passed on because the bound of sigma2_shape depends on it; an empty series gives T = 0
  // and so the stricter bound > 0.
  for (int slot = 0; slot < n_settings; ++slot) {
    if (auto problem = check_setting(slot, setting_slot(settings, slot), T)) {
      return problem;
    }
  }
  return check_series(y, controls);
}

}  // namespace svmh
