#ifndef SVMH_CLI_RUN_SERIES_H
#define SVMH_CLI_RUN_SERIES_H

#include <optional>
#include <string>

#include <armadillo>

#include <svmh/returns_design.h>
#include <svmh/table_input.h>
#include "options.h"

namespace svmh {

// What a run samples: the series as SERIES holds it (values, dates, name) and
// the observations y made from it.
struct run_series {
  series_input input;  // returns in place of prices with --prices
  arma::vec y;         // with a model on the returns, the log squares of the observed days
  std::optional<returns_design> design;  // a model on the returns, when one is asked for
};

// SERIES read as the options say. A CSV table must say what its values are
// (--prices, --returns or --y): a table of returns run as y gives volatilities
// far off without a word. A file of numbers alone holds y unless told
// otherwise. Prices become percent log returns (times --price-scale), and
// returns y_t = log(d_t^2 + c) (log_squared_returns). Throws
// std::invalid_argument with a one-line reason. With a model on the
// returns (--tails, --leverage, --mean, --regressors) an empty field of a
// table is a missing day, and the returns with their regressor table
// (--regressors: one row a return, its dates those of the returns when both
// have dates) make the design.
run_series series_for_run(const std::string& text, const std::string& name, const cli_options& o);

// The same from o.series_path; "-" reads standard input.
run_series read_series_for_run(const cli_options& o);

}  // namespace svmh

#endif
