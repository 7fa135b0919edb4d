#ifndef SVMH_FORECAST_LAWS_H
#define SVMH_FORECAST_LAWS_H

// The predictive law of each day of a forecast as the mixture over the
// stored draws (predictive_scores.h), which a roll's scores and a forecast's
// value at risk both read, and the tails of a forecast's days.

#include <vector>

#include <armadillo>

#include <svmh/chain_runs.h>
#include <svmh/fit_request.h>
#include <svmh/predictive_scores.h>
#include <svmh/result_tables.h>
#include <svmh/risk_measures.h>

namespace svmh {

// The family of a fit's forecast of the return: normal or student_t for a
// model on the returns (its errors), chi_return for the model on y, whose
// forecast draws the demeaned return d whether it was fitted to returns or
// to y.
[[nodiscard]] predictive_family forecast_family(const prepared_fit& fit);

// The same from a model: on the returns, its tails' family; else (the
// model on y fitted to returns) chi_return.
[[nodiscard]] predictive_family forecast_family(const model_spec& model);

// The law of day `step` ahead (from 0): each draw's h of the day, with the
// draw's mean of the day (normal, student_t), its nu (student_t: `params`'
// column 3, the first past sigma) or k (the chi families).
[[nodiscard]] predictive_mixture forecast_day_law(const forecast_draws& forecast,
                                                  const arma::mat& params, arma::uword step,
                                                  predictive_family family, double k);

// The tails of each day of a forecast of `family` at `levels`: [day][level];
// none for a family without tail risk, without a level or a stored draw.
// Throws as forecast_day_law reads (armadillo's errors for a mean or params
// too small) and as tail_risks_of.
[[nodiscard]] std::vector<std::vector<tail_risk>> forecast_tails(const forecast_draws& forecast,
                                                                 const arma::mat& params,
                                                                 predictive_family family, double k,
                                                                 const std::vector<double>& levels);

// The tails of each day of the fit's forecast at the request's risk levels:
// [day][level]; none for a family without tail risk or without a level.
[[nodiscard]] std::vector<std::vector<tail_risk>> forecast_tails(
    const prepared_fit& fit, const std::vector<chain_draws>& chains,
    const forecast_draws& forecast);

// The fit's forecast table (forecast_quantiles) with its days' tails.
// Throws as forecast_quantiles and tail_risks_of.
[[nodiscard]] forecast_table forecast_table_of_fit(const prepared_fit& fit,
                                                   const std::vector<chain_draws>& chains,
                                                   const forecast_draws& forecast,
                                                   double annualize);

}  // namespace svmh

#endif
