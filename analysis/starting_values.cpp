/*
 * Computes a starting value as the mean of a series less the expected log of a chi-square variable
 * with k degrees of freedom.
 */
#include <svmh/starting_values.h>

#include <cmath>

namespace svmh {

double digamma(double x) {
  if (!(x > 0)) {
    return std::nan("");
  }
  double shift = 0;
  // digamma(x) = digamma(x + 1) - 1/x lifts x to where the series is accurate: 0.5 takes ten steps
  // to 10.5.
  while (x < 10) {
    shift = shift + 1 / x;
    x = x + 1;
  }
  const double z = 1 / (x * x);
  const double series =
      z * (1.0 / 12 - z * (1.0 / 120 -
                           z * (1.0 / 252 -
                                z * (1.0 / 240 - z * (1.0 / 132 - z * (691.0 / 32760 - z / 12))))));
  return ((std::log(x) - 0.5 / x) - series) - shift;
}

double log_chi_square_mean(double k) {
  return digamma(k / 2) + std::log(2.0);
}

double mu_init_from_series(const arma::vec& y, double k) {
  double sum = 0;
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    sum = sum + y(t);
  }
  return sum / static_cast<double>(y.n_elem) - log_chi_square_mean(k);
}

}  // namespace svmh
