#ifndef SVMH_FUTURE_REGRESSORS_H
#define SVMH_FUTURE_REGRESSORS_H

// The regressors' values on the days a forecast covers, given by the user:
// a forecast of a mean with regressors is then conditional on them.

#include <cstdint>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/model_spec.h>
#include <svmh/regressor_table.h>

namespace svmh {

// The words every front end shows beside such a forecast.
inline constexpr char conditional_forecast_words[] = "conditional on the given regressors";

// The first `horizon` rows of `future`, checked as the regressors' table is:
// the model's regressors, their count and, where both have names, their
// names in order; at least `horizon` rows (the rows past it unused); every
// value finite; and where `future` has dates, dates under the series' rule
// that follow the series' last date (each after the one before, of the
// series' form) when the series has dates too. `what` names the option in
// the messages. Throws refusal: svmh:badModel for a model without
// regressors, svmh:badRegressors for the rest.
[[nodiscard]] arma::mat future_regressors_of(const regressor_table& future, const model_spec& model,
                                             const std::vector<std::string>& series_dates,
                                             int32_t horizon, const std::string& what);

}  // namespace svmh

#endif
