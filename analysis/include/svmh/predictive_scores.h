#ifndef SVMH_PREDICTIVE_SCORES_H
#define SVMH_PREDICTIVE_SCORES_H

// The predictive law of one day's observation as the mixture, with equal
// weights, of one law a stored draw: that draw's exact conditional law of
// the observation given its forecast log-variance h (and its mean and shape),
// with the error integrated out in closed form. The scores of a realised
// value under it: the log predictive density, the continuous ranked
// probability score, the probability integral transform and whether the
// 5-95% band covered it.

#include <armadillo>

namespace svmh {

enum class predictive_family {
  normal,          // x = m + exp(h/2) z, z standard normal
  student_t,       // x = m + exp(h/2) sqrt((nu - 2)/nu) t_nu: a t of unit variance, nu > 2
  chi_return,      // d = s exp(h/2) sqrt(X), X ~ chi-square(k), the sign s = -1 or +1 fairly
  log_chi_square,  // y = h + log X, X ~ chi-square(k): the observation of the model on y
};

// One component a stored draw, all of the same family.
struct predictive_mixture {
  predictive_family family = predictive_family::normal;
  arma::vec mean;   // m_i (normal, student_t); not read by the chi families
  arma::vec h;      // h_i, each draw's log-variance of the day
  arma::vec shape;  // nu_i (student_t) or k_i (the chi families); not read by normal
};

// The band of `covered`: the 5% and 95% quantiles of the predictive law.
inline constexpr double band_low = 0.05;
inline constexpr double band_high = 0.95;

struct day_score {
  double log_score = 0;  // log p(x): log of the mean of the draws' densities, without underflow
  double crps = 0;       // the integral of (F(u) - 1{u >= x})^2 over u: lower is better
  double pit = 0;        // F(x), the predictive distribution function at x
  double covered = 0;    // 1 when band_low <= F(x) <= band_high, else 0
};

// The scores of `realised` under `law`. A NaN realised value (a missing day)
// gives NaN in every field. Throws std::invalid_argument for a mixture with
// no components or whose vectors differ in length.
[[nodiscard]] day_score score_day(const predictive_mixture& law, double realised);

// The parts of score_day on their own.
[[nodiscard]] double log_predictive_density(const predictive_mixture& law, double x);
[[nodiscard]] double predictive_cdf(const predictive_mixture& law, double x);
[[nodiscard]] double predictive_crps(const predictive_mixture& law, double x);

}  // namespace svmh

#endif
