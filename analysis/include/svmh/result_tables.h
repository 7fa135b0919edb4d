#ifndef SVMH_RESULT_TABLES_H
#define SVMH_RESULT_TABLES_H

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/forecast.h>

namespace svmh {

// "t,vol_q05,vol_q50,vol_q95" (or "date,..." when dates are given), a line
// for each t: the 5/50/95% quantiles of the volatility exp(h_t/2) times
// sqrt(annualize) over the stored paths of every chain (the matrices' rows).
std::string volatility_table_csv(const std::vector<const arma::mat*>& path_draws,
                                 const std::vector<std::string>& dates, double annualize);

// "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95", a line for
// each day ahead: the volatility exp(h_{T+j}/2) times sqrt(annualize) and the
// 5/95% quantiles of the return.
std::string forecast_table_csv(const forecast_draws& forecast, double annualize);

// "h_T+1,...,h_T+H".
std::string forecast_header(arma::uword horizon);

}  // namespace svmh

#endif
