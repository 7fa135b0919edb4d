#ifndef SVMH_RESULT_TABLES_H
#define SVMH_RESULT_TABLES_H

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/forecast.h>
#include <svmh/risk_measures.h>

namespace svmh {

// Throws std::invalid_argument, naming the argument as `name`, unless
// annualize (the periods in a year that a volatility is scaled by, as
// sqrt(annualize)) lies in the shared range annualize_min..annualize_max.
void check_annualize(double annualize, const std::string& name);

// The volatility exp(h_t/2) times sqrt(annualize): its 5/50/95% posterior
// quantiles at each t (quantiles.h) over the stored paths of every chain.
struct volatility_table {
  std::vector<double> q05, q50, q95;  // one a t; none without a stored draw
};

// Over the rows of every matrix (a chain's n_keep x T paths, all of one T).
// Throws std::invalid_argument for a bad annualize (check_annualize) or
// matrices of different T.
volatility_table volatility_quantiles(const std::vector<const arma::mat*>& path_draws,
                                      double annualize);

// "t,vol_q05,vol_q50,vol_q95" (or "date,..." when dates are given, one a t),
// a line for each t (the header alone without a stored draw). Throws
// std::invalid_argument for dates of another count than the table's times.
std::string volatility_table_csv(const volatility_table& table,
                                 const std::vector<std::string>& dates);
std::string volatility_table_csv(const std::vector<const arma::mat*>& path_draws,
                                 const std::vector<std::string>& dates, double annualize);

// A forecast day by day: the mean and the 5/50/95% quantiles of the
// volatility exp(h_{T+j}/2) times sqrt(annualize), and the 5/95% quantiles
// of the return; where the forecast has them, its days' exact tails at
// their levels (forecast_laws.h), each day's levels the same.
struct forecast_table {
  std::vector<double> vol_mean, vol_q05, vol_q50, vol_q95, return_q05, return_q95;  // one a day
  std::vector<std::vector<tail_risk>> risk;  // [day][level], or none
};

// Throws std::invalid_argument for a bad annualize or draws of h and of the
// returns of different shapes. No stored draw gives no day.
forecast_table forecast_quantiles(const forecast_draws& forecast, double annualize);

// "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95" and, where
// the table has tails, ",var_A,es_A" for each level A; a line for each day.
std::string forecast_table_csv(const forecast_table& table);

// A forecast table's CSV with a last column conditional_on, "given
// regressors" on every row: the forecast of a mean with regressors, drawn
// given their values on the days ahead. Throws only std::bad_alloc.
std::string conditional_forecast_csv(const std::string& csv);
std::string forecast_table_csv(const forecast_draws& forecast, double annualize);

// "h_T+1,...,h_T+H".
std::string forecast_header(arma::uword horizon);

}  // namespace svmh

#endif
