#ifndef SVMH_RISK_BACKTESTS_H
#define SVMH_RISK_BACKTESTS_H

// Backtests of a roll's value at risk and expected shortfall at one level,
// over its days in the origins' order: the hits (a realised value at or
// below the VaR), the likelihood-ratio tests of their coverage (Kupiec's
// unconditional, Christoffersen's independence and the two together) and
// the Acerbi-Szekely Z2 test of the expected shortfall.

#include <cstddef>
#include <vector>

namespace svmh {

// One day of a level: the realised value, the forecast's VaR, ES (both on
// its scale, a loss negative) and the standard deviation of the value below
// the VaR under the forecast.
struct risk_day {
  double realised = 0;
  double value_at_risk = 0;
  double expected_shortfall = 0;
  double tail_sd = 0;
};

struct risk_backtest {
  double level = 0;
  std::size_t days = 0;  // days with a forecast and a realised value
  std::size_t hits = 0;
  double hit_rate = 0;   // hits / days; NaN without a day
  double kupiec_lr = 0;  // unconditional coverage, chi-square(1) under the model
  double kupiec_p = 0;
  double independence_lr = 0;  // first-order Markov hits against independent ones, chi-square(1)
  double independence_p = 0;
  double conditional_lr = 0;  // the sum of the two, chi-square(2)
  double conditional_p = 0;
  double z2 = 0;    // 0 under the model, < 0 when the tail's risk is under-stated
  double z2_p = 0;  // one-sided, P(Z <= z2 / sd) with sd from the forecasts' tails
};

// The hits' likelihood ratios (0 log 0 taken as 0):
//   Kupiec  -2 [x log a + (n - x) log(1 - a) - x log p - (n - x) log(1 - p)], p = x/n;
//   independence -2 [log L(pi) - log L(pi01, pi11)] on the n - 1 transitions;
//   conditional coverage: Kupiec's plus the independence ratio.
// Z2 = 1 - (1/n) sum_t r_t I_t / (a ES_t): each term has mean 1 under the
// forecast's law, and variance (tail_sd_t^2 + ES_t^2) / (a ES_t^2) - 1,
// whence the normal approximation of the p-value. Days with a NaN anywhere
// are left out. Without a day every figure is NaN; with days but no hit the
// independence ratio is 0 (nothing to test, p 1).
[[nodiscard]] risk_backtest backtest_risk(const std::vector<risk_day>& days, double level);

// The upper tails of the chi-square with 1 and 2 degrees of freedom.
[[nodiscard]] double chi_square_1_upper(double x);
[[nodiscard]] double chi_square_2_upper(double x);

}  // namespace svmh

#endif
