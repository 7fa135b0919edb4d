#include "run_series.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <svmh/returns.h>

namespace svmh {

namespace {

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
      input.values = returns_from_prices(input.values, o.price_scale);
    } catch (const series_refusal& e) {
      throw std::invalid_argument(std::string("--prices: ") + e.what());
    }
    if (!input.dates.empty()) {
      input.dates.erase(input.dates.begin());  // each return has the date of its later price
    }
  }
  run_series s;
  s.y = o.prices || o.returns ? log_squared_returns(input.values) : input.values;
  s.input = std::move(input);
  return s;
}

}  // namespace

run_series series_for_run(const std::string& text, const std::string& name, const cli_options& o) {
  return series_from_input(parse_series_text(text, name, {o.column, o.date_column}), name, o);
}

run_series read_series_for_run(const cli_options& o) {
  const std::string name = o.series_path == "-" ? "standard input" : o.series_path;
  return series_from_input(read_series_input(o.series_path, {o.column, o.date_column}), name, o);
}

}  // namespace svmh
