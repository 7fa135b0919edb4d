/*
 * Translates between the words for a model's tails and mean and their enum values, and derives
 * from a model its lags, regression columns and parameter names. mean_named, mean_lags and
 * mean_name all rest on the AR enumerators being consecutive from ar1. parameter_names counts its
 * betas through mean_columns, which builds on mean_lags.
 */
#include <svmh/model_spec.h>

#include <svmh/error_ids.h>
#include <svmh/refusal.h>

namespace svmh {

return_errors tails_named(const std::string& name, const std::string& what) {
  if (name == "normal") {
    return return_errors::normal;
  }
  if (name == "t") {
    return return_errors::student_t;
  }
  throw refusal(ids::bad_model, what + " is '" + name + "', but must be normal or t");
}

return_mean mean_named(const std::string& name, const std::string& what) {
  if (name == "none") {
    return return_mean::none;
  }
  if (name == "constant") {
    return return_mean::constant;
  }
  for (int p = 1; p <= max_mean_lags; ++p) {
    // Comparing whole names refuses ar0, ar01 or AR1 with no digits to parse.
    if (name == "ar" + std::to_string(p)) {
      // For ar3, p is 3 and the value ar1 + 2; mean_lags inverts this as 2 + 1 = 3.
      return static_cast<return_mean>(static_cast<int>(return_mean::ar1) + p - 1);
    }
  }
  throw refusal(ids::bad_model,
                what + " is '" + name + "', but must be none, constant or ar1 .. ar" +
                    std::to_string(max_mean_lags) + " (an AR(p) mean of the p previous returns)");
}

int mean_lags(return_mean mean) {
  return mean == return_mean::none || mean == return_mean::constant
             ? 0
             : static_cast<int>(mean) - static_cast<int>(return_mean::ar1) + 1;
}

std::size_t mean_columns(return_mean mean) {
  // The 1 is the constant's column, which an AR mean has too: constant gives 1, ar2 gives 3.
  return mean == return_mean::none ? 0 : 1 + static_cast<std::size_t>(mean_lags(mean));
}

const char* tails_name(return_errors tails) {
  return tails == return_errors::student_t ? "t" : "normal";
}

const char* mean_name(return_mean mean) {
  // Indexed by the enum's value, so the order must match the enumerators and a further AR order
  // needs its entry here.
  static constexpr const char* names[] = {"none", "constant", "ar1", "ar2", "ar3", "ar4",
                                          "ar5",  "ar6",      "ar7", "ar8", "ar9", "ar10"};
  return names[static_cast<int>(mean)];
}

std::vector<std::string> parameter_names(const model_spec& model) {
  std::vector<std::string> names = {"phi", "mu", "sigma"};
  // Without on_returns the tails, leverage, mean and regressors add no names, even when set.
  if (!model.on_returns) {
    return names;
  }
  if (model.tails == return_errors::student_t) {
    names.emplace_back("nu");
  }
  if (model.leverage) {
    names.emplace_back("rho");
  }
  // One numbering runs over both kinds of column: ar1 with two regressors gives 2 + 2, beta_0 to
  // beta_3.
  for (std::size_t j = 0; j < mean_columns(model.mean) + model.regressors.n_cols; ++j) {
    names.push_back("beta_" + std::to_string(j));
  }
  return names;
}

}  // namespace svmh
