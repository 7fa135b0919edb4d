/*
 * Decides whether a run on a series of returns can start, and reports the first problem found as
 * an error id with a message, or nullopt when there is none. The single entry point goes through
 * the run controls, the series length, the sampler settings, the returns model and finally the
 * values of the series. Each stage is reached after the ones before it have passed, so a caller
 * sees one problem at a time.
 */
#include <cmath>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/number_text.h>
#include <svmh/returns_model.h>
#include <svmh/settings_table.h>

namespace svmh {

namespace {

// The optional lets check_model return the result directly. v may be NaN or infinite here, since
// the callers' tests fail on those as well as on numbers out of range.
std::optional<input_problem> model_problem(const char* name, double v, const char* expected) {
  return input_problem{ids::bad_model,
                       std::string(name) + " is " + number_text(v) + ", but must be " + expected};
}

std::optional<input_problem> check_model(const returns_model& m, arma::uword T) {
  if (m.errors == return_errors::student_t) {
    if (!(std::isfinite(m.nu_rate) && m.nu_rate > 0)) {
      return model_problem("nu_rate", m.nu_rate, "a finite number > 0");
    }
    // The bound is strict because nu is moved on log(nu - 2): a start at exactly 2 would begin the
    // walk at -infinity.
    if (!(std::isfinite(m.nu_init) && m.nu_init > 2)) {
      return model_problem("nu_init", m.nu_init, "a finite number > 2");
    }
  }
  if (m.leverage) {
    if (!(std::isfinite(m.rho_a) && m.rho_a > 0)) {
      return model_problem("rho_a", m.rho_a, "a finite number > 0");
    }
    if (!(std::isfinite(m.rho_b) && m.rho_b > 0)) {
      return model_problem("rho_b", m.rho_b, "a finite number > 0");
    }
    // The ends are excluded because leverage_variance is 1 - rho^2: at rho = 1 or -1 it would be
    // 0, and draw_beta divides its weights by it.
    if (!(std::isfinite(m.rho_init) && m.rho_init > -1 && m.rho_init < 1)) {
      return model_problem("rho_init", m.rho_init, "a finite number in (-1, 1)");
    }
  }
  // Without regressors beta's prior goes unread and the row count is not compared, so an empty
  // matrix passes for a series of any length.
  if (m.regressors.n_cols == 0) {
    return std::nullopt;
  }
  if (!std::isfinite(m.beta_mean)) {
    return model_problem("beta_mean", m.beta_mean, "finite");
  }
  if (!(std::isfinite(m.beta_var) && m.beta_var > 0)) {
    return model_problem("beta_var", m.beta_var, "a finite number > 0");
  }
  // Comes before the loop below, which reads T rows of each column.
  if (m.regressors.n_rows != T) {
    return input_problem{ids::bad_regressors, "the regressors have " +
                                                  std::to_string(m.regressors.n_rows) +
                                                  " rows, but there are " + std::to_string(T) +
                                                  " returns: they need one row a return"};
  }
  for (arma::uword j = 0; j < m.regressors.n_cols; ++j) {
    for (arma::uword t = 0; t < T; ++t) {
      // Missing days are not exempt: set_deviations multiplies the regressors of every day by
      // beta, observed or not.
      if (!std::isfinite(m.regressors(t, j))) {
        // The message counts from 1 but the draws' names from 0, so "regressor 1" is the one whose
        // coefficient is beta_0.
        return input_problem{ids::bad_regressors, "regressor " + std::to_string(j + 1) +
                                                      " at t = " + std::to_string(t + 1) + " is " +
                                                      number_text(m.regressors(t, j)) +
                                                      ", but every regressor must be finite"};
      }
    }
  }
  return std::nullopt;
}

std::optional<input_problem> check_returns(const arma::vec& r, const run_controls& controls) {
  arma::uword observed = 0;
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    // isinf rather than !isfinite, as NaN is a legitimate value here and marks a missing day.
    if (std::isinf(r(t))) {
      return input_problem{ids::non_finite_series,
                           "r_t at t = " + std::to_string(t + 1) + " is " + number_text(r(t)) +
                               ", but every return must be finite or NaN (a missing day)"};
    }
    observed += std::isnan(r(t)) ? 0 : 1;
  }
  // NaN days do not count towards the two: (NaN, 0.01, NaN) has length 3 but observed = 1, and is
  // refused for n_iter = 1. With n_iter below 1 this minimum is not applied.
  if (controls.n_iter >= 1 && observed < 2) {
    return input_problem{ids::short_series, "the returns have " + std::to_string(observed) +
                                                " days observed, but a run needs at least 2"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<input_problem> check_returns_inputs(const arma::vec& r, const returns_model& model,
                                                  const sampler_settings& settings,
                                                  const run_controls& controls) {
  if (auto problem = check_run_controls(controls)) {
    return problem;
  }
  if (auto problem = check_series_length(series_length(r), controls.n_iter)) {
    return problem;
  }
  if (auto problem = check_settings_but_k(settings, series_length(r))) {
    return problem;
  }
  if (auto problem = check_model(model, r.n_elem)) {
    return problem;
  }
  return check_returns(r, controls);
}

}  // namespace svmh
