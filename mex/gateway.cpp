// A module call: read and check the six inputs, create the outputs, run the
// sampler into them with its text shown in the host's console. One library
// for each host interface (our stand-in, for tests and the fuzzer; the real
// host's mex.h for the modules users load), which both modules link.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#include <svmh/error_ids.h>
#include <svmh/run_failure.h>
#include <svmh/sampler.h>
#include "call_error.h"
#include "gateway.h"
#include "gateway_inputs.h"
#include "host_console.h"
#include "mex.h"

using namespace svmh;

namespace {

// Names the sampler's failure for the caller, keeping its message unchanged.
void describe_failure(const std::exception_ptr& failure, call_error& error) {
  const input_problem named = describe_run_failure(failure);
  set_error(error, named.id, named.message);
}

// A matrix over the memory of a host array, which the host has zero-filled:
// the host's layout is column-major, as Armadillo's, so the sampler writes
// the results in place and nothing is copied.
arma::mat over_host_array(mxArray* array, int32_t rows, int32_t cols) {
  if (rows == 0 || cols == 0) {
    return arma::mat(static_cast<arma::uword>(rows), static_cast<arma::uword>(cols));
  }
  return arma::mat(mxGetPr(array), static_cast<arma::uword>(rows), static_cast<arma::uword>(cols),
                   false, true);
}

// Reads, creates the outputs and runs into them; returns false with `error` set when
// the inputs are refused.
bool run_checked(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], chain_kernel kernel,
                 host_console& console, call_error& error) {
  gateway_inputs in;
  if (const auto problem = read_gateway_inputs(nlhs, nrhs, prhs, in)) {
    set_error(error, problem->id, problem->message);
    return false;
  }
  const int32_t T = series_length(in.y);
  // The host always has a first output slot; the second exists only when asked for.
  plhs[0] = console.create_matrix(static_cast<std::size_t>(in.n_keep), 3);
  arma::mat param_draws = over_host_array(plhs[0], in.n_keep, 3);
  arma::mat path_draws;
  if (nlhs >= 2) {
    plhs[1] =
        console.create_matrix(static_cast<std::size_t>(in.n_keep), static_cast<std::size_t>(T));
    path_draws = over_host_array(plhs[1], in.n_keep, T);
  }
  auto show = [&console](const char* text) { console.show(text); };
  auto poll = [&console] { console.poll(); };
  const run_health health =
      run_sampler_into(in.y, in.settings, in.controls, text_sink_to(show), iteration_hook_to(poll),
                       param_draws, nlhs >= 2 ? &path_draws : nullptr, kernel);
  if (health.first_non_finite_iteration > 0) {
    console.warn(ids::non_finite_draws, non_finite_draws_warning(health));
  }
  return true;
}

// The whole call but the raising of its error. Every object of the run lives
// in here, so all are destroyed by the time the caller raises the error.
bool run_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], chain_kernel kernel,
              call_error& error) {
  host_console console;
  try {
    return run_checked(nlhs, plhs, nrhs, prhs, kernel, console, error);
  } catch (const host_exception& e) {
    std::rethrow_exception(e.raised);  // the host's own error or interrupt, for the host
  } catch (...) {
    describe_failure(std::current_exception(), error);
    return false;
  }
}

}  // namespace

namespace svmh {

void run_module_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                     chain_kernel kernel) {
  call_error error;
  if (!run_call(nlhs, plhs, nrhs, prhs, kernel, error)) {
    raise_call_error(error);
  }
}

}  // namespace svmh
