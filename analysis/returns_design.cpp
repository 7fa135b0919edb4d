/*
 * Builds the regression design of a returns model: one matrix whose columns are the mean's
 * constant, its lagged returns and the caller's regressors, in that order, with a label for each
 * beta. make_returns_design validates the regressors, lays out the columns, turns days that lack a
 * needed previous return into NaN, and then checks the columns over the days that remain. The
 * forecast side reads the same column order back as beta indices, so the layout and
 * forecast_model_of have to change together. Unusable input ends in a refusal with an id and a
 * message.
 */
#include <svmh/returns_design.h>

#include <cmath>
#include <vector>

#include <svmh/error_ids.h>
#include <svmh/message_text.h>
#include <svmh/number_text.h>
#include <svmh/refusal.h>

namespace svmh {

namespace {

// Compares exactly with the first row, so a column that varies only by rounding is not constant.
// One row counts as constant, no rows does not.
bool is_constant_column(const arma::mat& X, arma::uword j) {
  for (arma::uword t = 1; t < X.n_rows; ++t) {
    if (X(t, j) != X(0, j)) {
      return false;
    }
  }
  return X.n_rows > 0;
}

void check_regressors(const model_spec& c, arma::uword T) {
  const arma::mat& X = c.regressors;
  // Without columns the row count is irrelevant, so an empty matrix passes whatever T is.
  if (X.n_cols == 0) {
    return;
  }
  if (X.n_rows != T) {
    throw refusal(ids::bad_regressors, "the regressors have " + std::to_string(X.n_rows) +
                                           " rows, but there are " + std::to_string(T) +
                                           " returns: they need one row a return");
  }
  // Messages count regressors from 1 when the list of names is shorter than the columns.
  const auto name = [&](arma::uword j) {
    return j < c.regressor_names.size() ? "'" + c.regressor_names[j] + "'" : std::to_string(j + 1);
  };
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    for (arma::uword t = 0; t < T; ++t) {
      if (!std::isfinite(X(t, j))) {
        throw refusal(ids::bad_regressors,
                      "regressor " + name(j) + " at t = " + std::to_string(t + 1) + " is " +
                          number_text(X(t, j)) + ", but every regressor must be finite");
      }
    }
  }
  // The mean's own constant counts as the first constant column. With a mean of none, one constant
  // regressor is therefore accepted and the second refused; with any other mean the first is
  // already refused.
  bool constant_seen = c.mean != return_mean::none;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    if (is_constant_column(X, j)) {
      if (constant_seen) {
        throw refusal(ids::bad_regressors,
                      "regressor " + name(j) + " is constant, beside " +
                          (c.mean != return_mean::none ? std::string("the mean's constant")
                                                       : std::string("another constant column")) +
                          ": a constant column twice cannot be told apart");
      }
      constant_seen = true;
    }
  }
}

}  // namespace

namespace {

// The design's columns over the days with a return, against the rule that
// keeps beta's law proper and the errors away from 0: every column's squares
// summed finite, none a combination of the columns before it (a multiple of
// another, a sum of others), and, with more days than columns, the returns
// themselves none of them. By
// Gram-Schmidt: a column whose part orthogonal to those before it is below
// a billionth of its length adds nothing they do not have.
void check_design_columns(const returns_design& d) {
  const arma::mat& X = d.model.regressors;
  std::vector<arma::uword> days;
  // Only days with a return enter the check, because a column can vary over the whole series and
  // still be 0 or collinear on the days that count.
  for (arma::uword t = 0; t < d.returns.n_elem; ++t) {
    if (std::isfinite(d.returns(t))) {  // an infinite return is the returns' check's to refuse
      days.push_back(t);
    }
  }
  const auto term = [&](arma::uword j) {
    return j < d.beta_terms.size()
               ? "beta_" + std::to_string(j) + "'s column (" + d.beta_terms[j] + ")"
               : "column " + std::to_string(j + 1);
  };
  const double tolerance = 1e-9;
  std::vector<arma::vec> basis;  // orthonormal, over `days`
  // Each projection is taken from the already reduced v, not from the original column, which loses
  // less to rounding. v is a copy, so the caller's vector stays as it was.
  const auto residual = [&](arma::vec v) {
    for (const arma::vec& q : basis) {
      v -= arma::dot(q, v) * q;
    }
    return v;
  };
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    arma::vec x(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
      x(i) = X(days[i], j);
    }
    const double length = arma::norm(x);
    // The length can be finite while the squares are not: a single value of 1e200 has length
    // 1e200, but its square, 1e400, is beyond a double.
    if (!std::isfinite(length) || !std::isfinite(arma::dot(x, x))) {
      throw refusal(ids::bad_regressors,
                    term(j) + " has values so large that their squares overflow: scale it");
    }
    const arma::vec v = residual(x);
    const double rest = arma::norm(v);
    // Written as a negated comparison so that a NaN remainder is refused as well, and so that a
    // zero column (0 > 0 is false) is caught here before the division by rest. For a column of
    // length 5 the limit is 5e-9.
    if (!(rest > tolerance * length)) {
      throw refusal(ids::bad_regressors,
                    term(j) +
                        (length == 0 ? std::string(" is 0 on every day with a return")
                                     : " is a combination of the columns before it (a "
                                       "multiple of one, say)") +
                        ": beta could not tell them apart");
    }
    basis.push_back(v / rest);
  }
  // With no more days than columns, any returns are a combination of them.
  if (!basis.empty() && days.size() > basis.size()) {
    arma::vec r(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
      r(i) = d.returns(days[i]);
    }
    // Returns that are all 0 are refused here too, since both sides are then 0.
    if (!(arma::norm(residual(r)) > tolerance * arma::norm(r))) {
      throw refusal(
          ids::bad_regressors,
          "the mean's columns give every return exactly (a regressor that is the returns, or a "
          "multiple of them): the errors would all be 0, and the volatility with them");
    }
  }
}

}  // namespace

returns_design make_returns_design(const arma::vec& returns, const model_spec& choice) {
  const arma::uword T = returns.n_elem;
  check_regressors(choice, T);
  returns_design d;
  d.returns = returns;
  // Taken from the series as given, before the lag loop can blank the last day: a forecast needs
  // this value even when the day itself has no mean.
  d.last_return = T > 0 ? returns(T - 1) : std::nan("");
  d.model.errors = choice.tails;
  d.model.leverage = choice.leverage;
  // Assigns only the returns_priors base part of the model; the tails and leverage set just above
  // stay.
  static_cast<returns_priors&>(d.model) = choice.priors;
  const arma::uword own = mean_columns(choice.mean);
  // Every column is filled below: the constant in 0, the lags in 1 up to lags, the regressors from
  // own on. mean_columns must therefore count the constant together with the lags.
  d.model.regressors = arma::mat(T, own + choice.regressors.n_cols);
  if (own > 0) {
    d.model.regressors.col(0).ones();
    d.beta_terms.emplace_back("constant");
  }
  const int lags = mean_lags(choice.mean);
  for (int lag = 1; lag <= lags; ++lag) {
    d.beta_terms.push_back(lag_term(lag));
    const auto k = static_cast<arma::uword>(lag);
    for (arma::uword t = 0; t < T; ++t) {
      // Reads the untouched input, not d.returns. Otherwise a day blanked here would blank the day
      // after it, and so on to the end. With two lags and returns 1, 2, 3, 4, the third day's row
      // holds 2 and 1, and d.returns becomes NaN, NaN, 3, 4.
      const double before = t < k ? std::nan("") : returns(t - k);
      // Without each of its p previous returns the day has no mean, so no
      // observation.
      d.model.regressors(t, k) = std::isnan(before) ? 0 : before;
      if (std::isnan(before)) {
        d.returns(t) = std::nan("");
      }
    }
  }
  // The lags beyond the first, newest first; last_return serves as lag 1. With three lags and T =
  // 5 these are returns(3) and returns(2). The test T >= k + 2 keeps the unsigned index from
  // wrapping in a short series.
  d.earlier_returns.set_size(lags > 1 ? static_cast<arma::uword>(lags - 1) : 0);
  for (arma::uword k = 0; k < d.earlier_returns.n_elem; ++k) {
    d.earlier_returns(k) = T >= k + 2 ? returns(T - 2 - k) : std::nan("");
  }
  for (arma::uword j = 0; j < choice.regressors.n_cols; ++j) {
    d.model.regressors.col(own + j) = choice.regressors.col(j);
    d.beta_terms.push_back(j < choice.regressor_names.size()
                               ? choice.regressor_names[j]
                               : "regressor " + std::to_string(j + 1));
  }
  // Counted after the lag loop, so days lost for want of previous returns do not count.
  arma::uword observed = 0;
  for (arma::uword t = 0; t < T; ++t) {
    observed += std::isnan(d.returns(t)) ? 0 : 1;
  }
  if (observed < 2) {
    throw refusal(ids::short_series,
                  "the returns keep " + std::to_string(observed) + " days with a return" +
                      (lags == 1  ? " and a previous return"
                       : lags > 1 ? " and " + std::to_string(lags) + " previous returns"
                                  : "") +
                      ", but a run needs at least 2");
  }
  // Has to come after the blanking, since it looks only at days whose return is still finite.
  check_design_columns(d);
  return d;
}

std::vector<std::string> described_parameter_names(const returns_design& design) {
  std::vector<std::string> names = returns_parameter_names(design.model);
  // The betas are taken to be the last names in the list, one for each term, so the list must be
  // at least as long as beta_terms.
  const std::size_t first_beta = names.size() - design.beta_terms.size();
  for (std::size_t j = 0; j < design.beta_terms.size(); ++j) {
    names[first_beta + j] += " (" + design.beta_terms[j] + ")";
  }
  return names;
}

std::string lag_term(int lag) {
  return lag == 1 ? "previous return" : "return " + std::to_string(lag) + " days back";
}

// Without lags no past return enters the mean, so a missing last day does no harm. With lags,
// last_return and all of earlier_returns must be present.
bool can_forecast(const returns_design& design, const model_spec& choice) {
  if (mean_lags(choice.mean) == 0) {
    return true;
  }
  return !std::isnan(design.last_return) && !design.earlier_returns.has_nan();
}

// Worded for a mean with at least one lag, the only kind for which can_forecast can be false.
std::string unforecastable_reason(const model_spec& choice) {
  const int lags = mean_lags(choice.mean);
  return lags == 1 ? "the last return is missing, so an AR(1) mean has no previous return to "
                     "forecast from"
                   : "one of the last " + std::to_string(lags) + " returns is missing, so an AR(" +
                         std::to_string(lags) + ") mean has no previous returns to forecast from";
}

returns_forecast_model forecast_model_of(const returns_design& design, const model_spec& choice,
                                         const arma::mat& future) {
  const arma::uword q = choice.regressors.n_cols;
  // A matrix that was not given has 0 columns and so fails this comparison as well; the message
  // then asks for the values instead of comparing widths.
  if (q > 0 && future.n_cols != q) {
    throw refusal(ids::bad_model,
                  future.is_empty()
                      ? "a forecast needs the mean's future regressors, which are not given: "
                        "give their values on the days ahead, or forecast without regressors"
                      : "the future regressors have " + std::to_string(future.n_cols) +
                            " columns, but the mean has " + std::to_string(q) + " regressors");
  }
  if (q == 0 && !future.is_empty()) {
    throw refusal(ids::bad_model, "future regressors are given, but the mean has no regressors");
  }
  returns_forecast_model m;
  m.errors = design.model.errors;
  m.leverage = design.model.leverage;
  const arma::uword T = design.returns.n_elem;
  const auto own = static_cast<int>(mean_columns(choice.mean));
  // Beta indices follow the design's columns: constant 0, first lag 1, regressors from own. With a
  // constant and two lags own is 3, so the first regressor is beta 3. An index whose term is
  // absent keeps its default.
  if (own > 0) {
    m.constant_beta = 0;
  }
  if (mean_lags(choice.mean) > 0) {
    m.previous_return_beta = 1;
    m.earlier_returns = design.earlier_returns;
  }
  if (q > 0) {
    m.first_regressor_beta = own;
    m.future_regressors = future;
  }
  // The sampler's last return is missing when the day had no mean; the
  // forecast's previous return is the day's own.
  m.last_return = design.last_return;
  // Read from the blanked returns, so it can be false while last_return is a number: with one lag,
  // this happens when the day before the last is missing.
  m.last_day_observed = T > 0 && !std::isnan(design.returns(T - 1));
  if (T > 0) {
    m.last_regressors = design.model.regressors.row(T - 1);
  }
  if (!can_forecast(design, choice)) {
    throw refusal(ids::bad_model, unforecastable_reason(choice));
  }
  return m;
}

// One line for the report, such as "the mean x_t' beta: beta_0 constant, beta_1 previous return",
// or empty text when the mean has no terms.
std::string mean_terms_line(const std::vector<std::string>& beta_terms) {
  if (beta_terms.empty()) {
    return "";
  }
  std::string text = "the mean x_t' beta:";
  for (std::size_t j = 0; j < beta_terms.size(); ++j) {
    text +=
        (j == 0 ? " beta_" : ", beta_") + std::to_string(j) + " " + printable_text(beta_terms[j]);
  }
  return text + "\n";
}

}  // namespace svmh
