#ifndef SVMH_RISK_MEASURES_H
#define SVMH_RISK_MEASURES_H

// Value at risk and expected shortfall of a day's predictive law (the
// mixture of predictive_scores.h), exact: VaR_a is the a-quantile of the
// law, ES_a = E[x | x <= VaR_a], both on the scale of the value the law is
// of (a return, or the demeaned return of the model on y), so a loss is a
// negative number. The tail's standard deviation beside them is what the
// expected shortfall's backtest reads for its variance.

#include <string>
#include <vector>

#include <svmh/predictive_scores.h>

namespace svmh {

struct tail_risk {
  double level = 0;               // a, in (0, 0.5)
  double value_at_risk = 0;       // q with F(q) = a
  double expected_shortfall = 0;  // E[x | x <= q], at most q
  double tail_sd = 0;             // sd(x | x <= q)
};

// A hit of the value at risk: the realised value at or below it. Throws
// nothing.
inline bool is_var_hit(double realised, double value_at_risk) {
  return realised <= value_at_risk;
}

// Whether the family is a law of a return (normal, student_t, chi_return);
// the log chi-square of y has no value at risk.
[[nodiscard]] bool has_tail_risk(predictive_family family);

// The tail of `law` at each level. The quantile solves F(q) = a by Newton's
// steps kept inside a bracket (the smallest and largest of the components'
// own a-quantiles, which hold the mixture's), bisecting where a step would
// leave it, to the last bits of q; the tail's moments are each component's
// closed form: for the normal of mean m and sd s at z = (q - m)/s,
// E[x; x <= q] = m Phi(z) - s phi(z); for the t, through the t's density and
// the distribution function of the t with nu - 2 degrees; for the chi, the
// upper incomplete gamma. Throws std::invalid_argument for a mixture that
// predictive_scores refuses, a family without tail risk or a level outside
// (0, 0.5).
[[nodiscard]] tail_risk tail_risk_of(const predictive_mixture& law, double level);
[[nodiscard]] std::vector<tail_risk> tail_risks_of(const predictive_mixture& law,
                                                   const std::vector<double>& levels);

// The default levels of the risk measures: 0.01 and 0.05.
[[nodiscard]] std::vector<double> default_risk_levels();

// Throws std::invalid_argument, naming the levels `shown`, unless each lies
// in (0, 0.5) and they increase (no level twice).
void check_risk_levels(const std::vector<double>& levels, const std::string& shown);

// "0.01,0.05" as levels, checked; "none" as none. Throws
// std::invalid_argument naming `shown`.
[[nodiscard]] std::vector<double> parse_risk_levels(const std::string& text,
                                                    const std::string& shown);

// A level as the columns' names write it: its shortest round-trip form.
[[nodiscard]] std::string risk_level_text(double level);

}  // namespace svmh

#endif
