/*
 * Checks the arguments of a module call and copies them into gateway_inputs, returning the first
 * problem found instead of throwing it. The counts come first because prhs is then indexed up to
 * 5. The controls are read before the series, whose length check needs n_iter. On a problem the
 * structure may be partly filled, so use it only when nothing is returned.
 */
#include "gateway_inputs.h"

#include <cmath>
#include <limits>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/memory_check.h>
#include <svmh/number_text.h>

namespace svmh {

namespace {

constexpr double int32_low = -2147483648.0;
constexpr double int32_high = 2147483647.0;

// Octave copies the output arrays on return, so at its peak it holds them twice.
#ifdef HAVE_OCTAVE
constexpr int host_output_copies = 2;
#else
constexpr int host_output_copies = 1;
#endif

input_problem problem(const char* id, std::string message) {
  return {id, std::move(message)};
}

// Required before reading through mxGetPr as one double per element: a sparse array stores only
// its nonzero entries, and other classes have another element type.
bool is_real_full_double(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// Reads a control as the host's scalar truncated toward zero to 32 bits.
std::optional<input_problem> read_control(const mxArray* a, const char* name, int32_t& out) {
  // An empty array has 0 elements and is refused here, before mxGetScalar reads a first element.
  if (!mxIsNumeric(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1) {
    return problem(ids::bad_control, std::string(name) + " must be a real numeric scalar");
  }
  const control_number c = control_of_number(name, mxGetScalar(a));
  if (c.problem) {
    return c.problem;
  }
  out = c.value;
  return std::nullopt;
}

std::optional<input_problem> read_series(const mxArray* a, int32_t n_iter, arma::vec& y) {
  if (!is_real_full_double(a)) {
    return problem(ids::bad_series, "y must be a real, full double array");
  }
  const size_t rows = mxGetM(a);
  // The length is taken from the rows, so a 1 x 500 array would otherwise be read as a single
  // observation. A 1 x 1 array goes on to the length check.
  if (rows == 1 && mxGetN(a) > 1) {
    return problem(ids::row_vector, "y is a 1 x " + std::to_string(mxGetN(a)) +
                                        " row vector; pass it as a column, y(:)");
  }
  // An M x 0 array has rows but no values to read.
  if (mxGetNumberOfElements(a) < rows) {
    return problem(ids::bad_series, "y is " + std::to_string(rows) + " x " +
                                        std::to_string(mxGetN(a)) + " and holds no values");
  }
  // Must come before the cast, since 2147483648 rows would not fit in int32_t.
  if (rows > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return problem(ids::bad_series,
                   "y has " + std::to_string(rows) + " rows, but at most 2147483647 are allowed");
  }
  const auto T = static_cast<int32_t>(rows);
  if (auto short_series = check_series_length(T, n_iter)) {
    return short_series;
  }
  y.zeros(static_cast<arma::uword>(T));
  const double* data = mxGetPr(a);
  // Host arrays are column-major, so the first T values are the first column: of a 300 x 2 array,
  // 300 values are read and the second column is ignored.
  for (int32_t i = 0; i < T; ++i) {
    y(i) = data[i];
  }
  return std::nullopt;
}

}  // namespace

std::optional<input_problem> read_gateway_inputs(int nlhs, int nrhs, const mxArray* prhs[],
                                                 gateway_inputs& in) {
  if (nrhs != 6) {
    return problem(ids::nargin,
                   "svmh takes 6 inputs (y, settings, n_iter, n_burn, n_thin, seed), but got " +
                       std::to_string(nrhs));
  }
  if (nlhs > 2) {
    return problem(ids::nargout, "svmh gives at most 2 outputs (param_draws, path_draws), but " +
                                     std::to_string(nlhs) + " were asked for");
  }
  const char* names[4] = {"n_iter", "n_burn", "n_thin", "seed"};
  // Same order as the names and as prhs from index 2: i = 0 fills n_iter from prhs[2], i = 3 fills
  // seed from prhs[5].
  int32_t* controls[4] = {&in.controls.n_iter, &in.controls.n_burn, &in.controls.n_thin,
                          &in.controls.seed};
  for (int i = 0; i < 4; ++i) {
    if (auto p = read_control(prhs[2 + i], names[i], *controls[i])) {
      return p;
    }
  }
  if (auto p = read_series(prhs[0], in.controls.n_iter, in.y)) {
    return p;
  }
  const mxArray* settings = prhs[1];
  // Only the element count matters, not the shape: 1 x 10, 10 x 1 and 2 x 5 all pass.
  if (!is_real_full_double(settings) || mxGetNumberOfElements(settings) < n_settings) {
    return problem(ids::bad_settings,
                   "settings must be a real double array of at least 10 "
                   "elements (see help svmh)");
  }
  // Elements from index 10 on are ignored.
  in.settings = settings_from_slots(mxGetPr(settings), mxGetNumberOfElements(settings));
  if (auto p = check_run_inputs(in.y, in.settings, in.controls)) {
    return p;
  }
  // Computed only after the controls have passed the check above; the gateway sizes its outputs by
  // it.
  in.n_keep = compute_n_keep(in.controls);
  // The paths take n_keep x T values but are created only when a second output is asked for, so
  // they count only then.
  return check_memory_for_run(in.n_keep, series_length(in.y), nlhs >= 2, host_output_copies);
}

}  // namespace svmh
