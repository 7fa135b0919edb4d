/*
 * Turns the parsed options and a series, given as text or read from a path, into what a fit runs
 * on. Both series readers hand the column choice to the table parser, put an identifier on
 * refusals that lack one, and then insist that a table's values be declared. Regressor tables are
 * written into the options themselves, so they must be read before prepared_for_run passes o.fit
 * to prepare_fit.
 */
#include "run_series.h"

#include <stdexcept>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/refusal.h>

namespace svmh {

namespace {

// What the table readers refuse without an identifier of their own is the
// series' (or the regressors') refusal.
template <typename Read>
auto read_as(const char* id, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const refusal&) {
    throw;
  } catch (const std::invalid_argument& e) {
    throw refusal(id, e.what());
  }
}

column_choice choice_of(const cli_options& o) {
  return {o.column, o.date_column, o.fit.model.on_returns};
}

series_input checked_input(series_input input, const std::string& name, const cli_options& o) {
  // A file of numbers alone passes without any of the three options. For a table whose column is
  // DAX the message reads "say what its column 'DAX' holds"; a column without a name gets the
  // other wording.
  if (input.table && !(o.prices || o.returns || o.y)) {
    const std::string what =
        input.name.empty() ? "its values are" : "its column '" + input.name + "' holds";
    throw refusal(ids::bad_argument,
                  name + " is a table: say what " + what +
                      " with --prices, --returns or --y (y_t itself, the log of a squared "
                      "demeaned return)");
  }
  return input;
}

}  // namespace

series_input series_for_run(const std::string& text, const std::string& name,
                            const cli_options& o) {
  return checked_input(
      read_as(ids::bad_series, [&] { return parse_series_text(text, name, choice_of(o)); }), name,
      o);
}

series_input read_series_for_run(const cli_options& o) {
  const std::string name = o.series_path == "-" ? "standard input" : o.series_path;
  return checked_input(
      read_as(ids::bad_series, [&] { return read_series_input(o.series_path, choice_of(o)); }),
      name, o);
}

void read_regressors_for_run(cli_options& o) {
  if (o.regressors_path.empty()) {
    if (!o.predict_regressors_path.empty()) {
      // The named file is not opened here; an empty table is enough to record that future
      // regressors were asked for.
      o.fit.future_regressors = regressor_table{};  // refused by name: no regressors
    }
    return;
  }
  // Read into a local first, so a refused file leaves the model in o as it was. If the second
  // table is refused, o already holds the first.
  regressor_table table =
      read_as(ids::bad_regressors, [&] { return read_regressor_table(o.regressors_path); });
  o.fit.model.regressors = std::move(table.values);
  o.fit.model.regressor_names = std::move(table.names);
  o.fit.model.regressor_dates = std::move(table.dates);
  if (!o.predict_regressors_path.empty()) {
    o.fit.future_regressors = read_as(
        ids::bad_regressors, [&] { return read_regressor_table(o.predict_regressors_path); });
  }
}

prepared_fit prepared_for_run(const cli_options& o, const series_input& input) {
  return prepare_fit(o.fit, input.values, input.dates, option_style::tool);
}

}  // namespace svmh
