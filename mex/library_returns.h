#ifndef SVMH_MEX_LIBRARY_RETURNS_H
#define SVMH_MEX_LIBRARY_RETURNS_H

// What the operations that run chains share: the model on the returns as
// the host passes it, the run's controls, and the host's console with its
// Ctrl-C.

#include <cstdint>
#include <exception>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/run_callbacks.h>
#include <svmh/run_failure.h>
#include <svmh/run_health.h>
#include "library_arrays.h"
#include "mex.h"

namespace svmh {

// The model struct of svmh_fit (see choice_of in library_returns.cpp): a
// misspelt field, a word or a prior out of its range is refused.
model_spec choice_of(const mxArray* s);

// One control (n_iter, n_burn, n_thin, seed): a real numeric scalar, truncated,
// in the 32-bit range.
int32_t control_of(const mxArray* a, const char* name);

// A run's threads: a whole number from 1 to the shared table's max_threads
// (svmh:badArgument).
int32_t threads_of(const mxArray* a);

// Runs run(sink, hook), which returns the run's health, with the host's
// console showing its text and polling its Ctrl-C: what the host raises and
// the operation's own refusals pass through, any other failure leaves as the
// operation's error with the run's identifier, and a state that became
// infinite or NaN warns (svmh:nonFiniteDraws).
template <typename Run>
void run_on_host_console(Run&& run) {
  host_console console;
  auto show = [&console](const char* text) { console.show(text); };
  auto poll = [&console] { console.poll(); };
  run_health health;
  try {
    health = run(text_sink_to(show), iteration_hook_to(poll));
  } catch (const host_exception&) {
    throw;
  } catch (const operation_error&) {
    throw;
  } catch (...) {
    const input_problem named = describe_run_failure(std::current_exception());
    throw operation_error{named.id, named.message};
  }
  if (health.first_non_finite_iteration > 0) {
    const std::string text = non_finite_draws_warning(health);
    console.warn(ids::non_finite_draws, text);
  }
}

}  // namespace svmh

#endif
