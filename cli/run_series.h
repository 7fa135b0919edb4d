#ifndef SVMH_CLI_RUN_SERIES_H
#define SVMH_CLI_RUN_SERIES_H

#include <string>

#include <svmh/fit_request.h>
#include <svmh/table_input.h>
#include "options.h"

namespace svmh {

// SERIES read as the options say. A CSV table must say what its values are
// (--prices, --returns or --y): a table of returns run as y gives volatilities
// far off without a word. A file of numbers alone holds y unless told
// otherwise. With a model on the returns (--tails, --leverage, --mean,
// --regressors) an empty field of a table is a missing day. Throws
// std::invalid_argument with a one-line reason.
series_input series_for_run(const std::string& text, const std::string& name, const cli_options& o);

// The same from o.series_path; "-" reads standard input.
series_input read_series_for_run(const cli_options& o);

// The table of --regressors read into the fit's model, with its dates for
// the library's check against the returns'. Throws std::invalid_argument.
void read_regressors_for_run(cli_options& o);

// The fit of the series as read: prepare_fit with the tool's names of the
// options. Throws refusal.
prepared_fit prepared_for_run(const cli_options& o, const series_input& input);

}  // namespace svmh

#endif
