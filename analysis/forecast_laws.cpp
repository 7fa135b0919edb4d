/*
 * Turns forecast draws into a predictive law for each day ahead and, where the family has them,
 * into tail risks. The fitted model decides the family, forecast_day_law gathers one mixture
 * component a draw, and the tail functions apply the risk levels to each day.
 * forecast_table_of_fit joins those risks to the forecast's quantiles.
 */
#include <svmh/forecast_laws.h>

#include <svmh/chain_outputs.h>

namespace svmh {

predictive_family forecast_family(const prepared_fit& fit) {
  if (fit.design) {
    return fit.design->model.errors == return_errors::student_t ? predictive_family::student_t
                                                                : predictive_family::normal;
  }
  return predictive_family::chi_return;  // the demeaned return d, fitted to y or not
}

// The rows of `params` must be the draws of `forecast` in the same order, since row i of each
// column describes the same component.
predictive_mixture forecast_day_law(const forecast_draws& forecast, const arma::mat& params,
                                    arma::uword step, predictive_family family, double k) {
  predictive_mixture law;
  law.family = family;
  law.h = forecast.h.col(step);
  switch (family) {
    case predictive_family::normal:
      law.mean = forecast.mean.col(step);
      break;
    case predictive_family::student_t:
      law.mean = forecast.mean.col(step);
      // Columns count from 0, so this is the fourth parameter, one shape for each draw.
      law.shape = params.col(3);
      break;
    case predictive_family::chi_return:
    case predictive_family::log_chi_square:
      // k is fixed rather than sampled, so each draw gets the same shape. No mean is set for these
      // two families.
      law.shape = arma::vec(law.h.n_elem, arma::fill::value(k));
      break;
  }
  return law;
}

// Gives the family from the specification alone, before a design has been built.
predictive_family forecast_family(const model_spec& model) {
  if (!model.on_returns) {
    return predictive_family::chi_return;
  }
  return model.tails == return_errors::student_t ? predictive_family::student_t
                                                 : predictive_family::normal;
}

std::vector<std::vector<tail_risk>> forecast_tails(const forecast_draws& forecast,
                                                   const arma::mat& params,
                                                   predictive_family family, double k,
                                                   const std::vector<double>& levels) {
  std::vector<std::vector<tail_risk>> tails;
  // Returns an empty list before the levels are checked, so bad levels are not refused when there
  // is nothing to compute.
  if (!has_tail_risk(family) || levels.empty() || forecast.h.n_rows == 0) {
    return tails;
  }
  check_risk_levels(levels, "the risk levels");
  for (arma::uword j = 0; j < forecast.h.n_cols; ++j) {
    tails.push_back(tail_risks_of(forecast_day_law(forecast, params, j, family, k), levels));
  }
  return tails;
}

std::vector<std::vector<tail_risk>> forecast_tails(const prepared_fit& fit,
                                                   const std::vector<chain_draws>& chains,
                                                   const forecast_draws& forecast) {
  const predictive_family family = forecast_family(fit);
  // Tested here as well, so the parameters of all chains are not stacked for nothing.
  if (!has_tail_risk(family) || fit.request.risk_levels.empty()) {
    return {};
  }
  return forecast_tails(forecast, stacked_params(chains), family, fit.request.settings.k,
                        fit.request.risk_levels);
}

forecast_table forecast_table_of_fit(const prepared_fit& fit,
                                     const std::vector<chain_draws>& chains,
                                     const forecast_draws& forecast, double annualize) {
  forecast_table table = forecast_quantiles(forecast, annualize);
  table.risk = forecast_tails(fit, chains, forecast);
  return table;
}

}  // namespace svmh
