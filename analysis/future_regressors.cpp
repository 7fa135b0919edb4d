/*
 * Checks a table of regressor values for the days ahead of a forecast and returns the rows the
 * forecast uses. future_regressors_of compares the columns with the model's, cuts the table to the
 * horizon, and then checks the values and dates of what remains. Failures are thrown as refusals
 * that begin with the caller's name for the table.
 */
#include <svmh/future_regressors.h>

#include <cmath>
#include <cstdlib>

#include <svmh/error_ids.h>
#include <svmh/message_text.h>
#include <svmh/number_text.h>
#include <svmh/refusal.h>
#include <svmh/series_dates.h>

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& what, const std::string& why) {
  throw refusal(ids::bad_regressors, what + ": " + why);
}

void check_columns(const regressor_table& future, const model_spec& model,
                   const std::string& what) {
  const arma::uword q = model.regressors.n_cols;
  if (future.values.n_cols != q) {
    refuse(what, "it has " + std::to_string(future.values.n_cols) + " columns, but the mean has " +
                     std::to_string(q) + " regressors");
  }
  // Names are compared when both sides have them. Without names the columns are matched by
  // position alone, and just their number can be checked.
  if (future.names.empty() || model.regressor_names.empty()) {
    return;
  }
  for (std::size_t j = 0; j < future.names.size() && j < model.regressor_names.size(); ++j) {
    if (future.names[j] != model.regressor_names[j]) {
      refuse(what, "column " + std::to_string(j + 1) + " is " + printable_text(future.names[j]) +
                       ", but the regressors' column " + std::to_string(j + 1) + " is " +
                       printable_text(model.regressor_names[j]) +
                       ": give the same columns, in the same order");
    }
  }
}

void check_values(const arma::mat& x, const regressor_table& future, const std::string& what) {
  for (arma::uword j = 0; j < x.n_cols; ++j) {
    for (arma::uword t = 0; t < x.n_rows; ++t) {
      if (!std::isfinite(x(t, j))) {
        // A column without a name is shown by its number, counted from 1.
        const std::string column =
            j < future.names.size() ? printable_text(future.names[j]) : std::to_string(j + 1);
        refuse(what, "row " + std::to_string(t + 1) + " column " + column + " is " +
                         number_text(x(t, j)) + ", but every regressor must be finite");
      }
    }
  }
}

// A date's form as the series' rule tells them apart.
enum class date_form { number, iso, label };

date_form form_of(const std::string& date) {
  if (is_iso_date(date)) {
    return date_form::iso;
  }
  char* end = nullptr;
  // The whole text must be read as a number: 12 is a number, but 12a stops at the letter and is a
  // label. Empty text is a label too.
  std::strtod(date.c_str(), &end);
  return !date.empty() && end != nullptr && *end == '\0' ? date_form::number : date_form::label;
}

// The days ahead after the series' last, each after the one before.
void check_dates(const regressor_table& future, const std::vector<std::string>& series_dates,
                 const std::string& what) {
  if (future.dates.empty()) {
    return;
  }
  // The table's own dates are checked first, so the test against the series needs to look at its
  // first date alone.
  if (const auto problem = dates_problem(future.dates, "its dates")) {
    refuse(what, *problem);
  }
  if (series_dates.empty()) {
    return;
  }
  const date_form form = form_of(series_dates.back());
  if (form == date_form::label) {
    return;  // labels are kept in their order, and know no other
  }
  // The forms must agree before the order means anything. The last and first dates are then passed
  // as a series of two, so the same rule that orders a series decides whether the new date comes
  // later.
  if (form_of(future.dates.front()) != form ||
      dates_problem({series_dates.back(), future.dates.front()}, "the dates")) {
    refuse(what, "its first date " + printable_text(future.dates.front()) +
                     " must come after the series' last date " +
                     printable_text(series_dates.back()) + ", and be of its form");
  }
}

}  // namespace

arma::mat future_regressors_of(const regressor_table& future, const model_spec& model,
                               const std::vector<std::string>& series_dates, int32_t horizon,
                               const std::string& what) {
  if (model.regressors.n_cols == 0) {
    throw refusal(ids::bad_model, what +
                                      " gives the regressors' values on the days ahead, but "
                                      "the mean has no regressors");
  }
  check_columns(future, model, what);
  const auto H = static_cast<arma::uword>(horizon);
  // The columns have been checked by now, so a wrong table is refused even with no days to
  // forecast. Returning here also keeps H - 1 below from wrapping round at zero.
  if (H == 0) {
    return arma::mat(0, future.values.n_cols);
  }
  if (future.values.n_rows < H) {
    refuse(what, "it has " + std::to_string(future.values.n_rows) + " rows, but the forecast of " +
                     std::to_string(H) + " days needs one a day ahead");
  }
  // Rows past the horizon are allowed and dropped: with 10 rows and a horizon of 5, rows 6 to 10
  // are not checked for finite values.
  const arma::mat x = future.values.rows(0, H - 1);
  check_values(x, future, what);
  // A copy with its dates cut to the horizon, so that a bad date on an unused row does not refuse
  // the forecast.
  regressor_table used = future;
  if (used.dates.size() > H) {
    used.dates.resize(H);
  }
  check_dates(used, series_dates, what);
  return x;
}

}  // namespace svmh
