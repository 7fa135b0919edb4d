#include "run_series.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <svmh/message_text.h>
#include <svmh/returns.h>

namespace svmh {

namespace {

arma::vec observed_days(const arma::vec& r) {
  return r.elem(arma::find_finite(r));
}

// The regressors of --regressors beside the returns, their dates checked.
returns_choice choice_with_regressors(const series_input& input, const cli_options& o) {
  returns_choice choice = o.model;
  if (o.regressors_path.empty()) {
    return choice;
  }
  const regressor_table table = read_regressor_table(o.regressors_path);
  if (table.values.n_rows != input.values.n_elem) {
    throw std::invalid_argument(
        "--regressors: " + o.regressors_path + " has " + std::to_string(table.values.n_rows) +
        " rows of regressors, but there are " + std::to_string(input.values.n_elem) +
        " returns: it needs one row a return");
  }
  if (!table.dates.empty() && !input.dates.empty()) {
    for (std::size_t t = 0; t < table.dates.size(); ++t) {
      if (table.dates[t] != input.dates[t]) {
        throw std::invalid_argument(
            "--regressors: row " + std::to_string(t + 1) + " of " + o.regressors_path +
            " is dated " + printable_text(table.dates[t]) + ", but return " +
            std::to_string(t + 1) + " is dated " + printable_text(input.dates[t]));
      }
    }
  }
  choice.regressors = table.values;
  choice.regressor_names = table.names;
  return choice;
}

returns_design design_of(const series_input& input, const cli_options& o) {
  const returns_choice choice = choice_with_regressors(input, o);
  try {
    return make_returns_design(input.values, choice);
  } catch (const refusal& e) {
    throw std::invalid_argument(e.what());
  }
}

run_series series_from_input(series_input input, const std::string& name, const cli_options& o) {
  if (input.table && !(o.prices || o.returns || o.y)) {
    const std::string what =
        input.name.empty() ? "its values are" : "its column '" + input.name + "' holds";
    throw std::invalid_argument(name + " is a table: say what " + what +
                                " with --prices, --returns or --y (y_t itself, the log of a "
                                "squared demeaned return)");
  }
  if (o.prices) {
    try {
      input.values = returns_from_prices(input.values, o.price_scale, o.model.asked);
    } catch (const refusal& e) {
      throw std::invalid_argument(std::string("--prices: ") + e.what());
    }
    if (!input.dates.empty()) {
      input.dates.erase(input.dates.begin());  // each return has the date of its later price
    }
  }
  run_series s;
  if (o.model.asked) {
    s.design = design_of(input, o);
    s.y = log_squared_returns(observed_days(s.design->returns));
  } else {
    s.y = o.prices || o.returns ? log_squared_returns(input.values) : input.values;
  }
  s.input = std::move(input);
  return s;
}

}  // namespace

run_series series_for_run(const std::string& text, const std::string& name, const cli_options& o) {
  return series_from_input(parse_series_text(text, name, {o.column, o.date_column, o.model.asked}),
                           name, o);
}

run_series read_series_for_run(const cli_options& o) {
  const std::string name = o.series_path == "-" ? "standard input" : o.series_path;
  return series_from_input(
      read_series_input(o.series_path, {o.column, o.date_column, o.model.asked}), name, o);
}

}  // namespace svmh
