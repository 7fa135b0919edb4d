// svmh_library's operations on texts: the frozen points and their warning in
// the tool's words, control characters shown as the tool shows them, and
// the time left of a run as every front end words it.

#include <cstdint>
#include <string>
#include <vector>

#include <svmh/error_ids.h>
#include <svmh/frozen_points.h>
#include <svmh/message_text.h>
#include <svmh/number_text.h>
#include <svmh/run_progress.h>
#include <svmh/series_dates.h>
#include "library_arrays.h"
#include "library_operations.h"

namespace svmh {

// t = svmh_library('frozen_points', path_draws): the 1-based times that never moved.
void frozen_points_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 || !mxIsDouble(prhs[1]) || mxIsComplex(prhs[1]) || mxIsSparse(prhs[1])) {
    refuse("'frozen_points' takes the n_keep x T path draws, real and full");
  }
  const arma::uword rows = mxGetM(prhs[1]);
  const arma::uword cols = mxGetNumberOfElements(prhs[1]) / (rows == 0 ? 1 : rows);
  std::vector<double> times;
  if (rows > 0 && cols > 0) {
    const arma::mat draws(mxGetPr(prhs[1]), rows, cols, false, true);
    for (const arma::uword t : frozen_points(draws)) {
      times.push_back(static_cast<double>(t));
    }
  }
  plhs[0] = row_array(times);
}

// s = svmh_library('frozen_points_warning', times, T, dates): dates {} or one text a point.
void frozen_points_warning_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'frozen_points_warning' takes the times, T and the dates");
  }
  const double T = scalar_of(prhs[2], "T");
  if (!(T >= 1 && T <= 4294967295.0 && T == static_cast<double>(static_cast<std::uint64_t>(T)))) {
    refuse("T must be a whole number >= 1");
  }
  plhs[0] = text_array(frozen_points_warning(times_of(prhs[1], T), static_cast<arma::uword>(T),
                                             dates_of(prhs[3], T), option_style::quoted));
}

// s = svmh_library('printable_text', text): control characters as \n, \t, \x01, ...
void printable_text_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'printable_text' takes a text");
  }
  plhs[0] = text_array(printable_text(text_of(prhs[1], "the text")));
}

// svmh_library('check_dates', dates, what): dates numbers or a cell of
// texts; raises svmh:badDates where they break the rule of every series'
// dates (series_dates.h), `what` naming them.
void check_dates_operation(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'check_dates' takes the dates and what names them");
  }
  std::vector<std::string> texts;
  if (mxIsDouble(prhs[1]) && !mxIsComplex(prhs[1])) {
    const double* v = mxGetPr(prhs[1]);
    for (std::size_t i = 0; i < mxGetNumberOfElements(prhs[1]); ++i) {
      texts.push_back(number_text(v[i]));
    }
  } else {
    texts = texts_of(prhs[1], "the dates");
  }
  if (const auto problem = dates_problem(texts, text_of(prhs[2], "what"))) {
    throw operation_error{ids::bad_dates, printable_text(*problem)};
  }
}

// text = svmh_library('time_left_text', done, total, seconds): "about 3 min
// left" at the pace of `done` parts of `total` in `seconds`; '' while
// nothing is done and once all is.
void time_left_text_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'time_left_text' takes the parts done, their number and the seconds so far");
  }
  const auto done = static_cast<std::size_t>(int32_of(prhs[1], "the parts done", 0));
  const auto total = static_cast<std::size_t>(int32_of(prhs[2], "the parts", 0));
  const double seconds = scalar_of(prhs[3], "the seconds");
  plhs[0] = text_array(time_left_text(done, total, seconds));
}

}  // namespace svmh
