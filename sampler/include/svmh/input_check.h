#ifndef SVMH_SAMPLER_INPUT_CHECK_H
#define SVMH_SAMPLER_INPUT_CHECK_H

#include <optional>
#include <string>

#include <armadillo>

#include <svmh/sampler.h>

namespace svmh {

// Why a run's inputs were refused: an identifier of error_table (error_ids.h),
// for hosts that let callers catch errors by identifier, and a message that
// names the input, its slot or index and its value.
struct input_problem {
  std::string id;
  std::string message;
};

// A series too short for the run: fewer than 2 values when any iteration runs.
// Throws only std::bad_alloc, when the message cannot be made.
[[nodiscard]] std::optional<input_problem> check_series_length(int32_t T, int32_t n_iter);

// Checks one setting, slot `slot` (counted from 0) with the value v, as the
// run's check does: finite, and its table's demand (settings_table.h). T is
// the series' length, for sigma2_shape's > -T/2; T <= 0 (no series yet)
// demands > 0 there, as if the series could be of any length. The message
// names the slot counted from 1, its name and its value.
// Throws only std::bad_alloc, when the message cannot be made.
[[nodiscard]] std::optional<input_problem> check_setting(int slot, double v, int32_t T);

// Checks every setting but slot 0 (k, which belongs to the model of the log
// squares) in slot order, as check_setting does: what a model of the returns
// or of errors of one's own takes. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_settings_but_k(const sampler_settings& settings,
                                                                int32_t T);

// A run control as a host or Python gives it, a real number (`name` as the
// caller spells it): truncated toward zero to 32 bits, or refused
// (svmh:badControl) when it is not finite or leaves the range. Throws only
// std::bad_alloc.
struct control_number {
  int32_t value = 0;
  std::optional<input_problem> problem;
};
[[nodiscard]] control_number control_of_number(const std::string& name, double v);

// Checks a run's controls: n_thin >= 1, 0 <= n_burn <= n_iter.
// Throws only std::bad_alloc, when the message cannot be made.
[[nodiscard]] std::optional<input_problem> check_run_controls(const run_controls& controls);

// Checks a run's inputs before anything runs; the sampler itself validates
// nothing. Returns the first problem found: controls, then settings in slot
// order, then the series (its length, then its values). Inputs it accepts
// give compute_n_keep a count >= 0, and a run that throws nothing of its own
// but phi's exhausted proposals and a failed allocation.
// Throws only std::bad_alloc, when the message cannot be made.
[[nodiscard]] std::optional<input_problem> check_run_inputs(const arma::vec& y,
                                                            const sampler_settings& settings,
                                                            const run_controls& controls);

}  // namespace svmh

#endif
