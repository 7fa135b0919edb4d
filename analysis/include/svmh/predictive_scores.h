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

// One component a stored draw, all of the same family. h has one element a
// draw, at least one; mean and shape, where the family reads them, have as
// many; a vector the family does not read may have any length (empty).
// Every value read must be finite, nu_i above 2 and k_i above 0.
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
// no components, whose vectors differ in length or whose values lie outside
// their laws (above); a missing day is refused the same.
//
// F(x) is the mean of the draws' distribution functions, each from its
// smaller tail; the log score is a log-sum-exp of the draws' log densities,
// finite however far out x is. The CRPS is E|X - x| - E|X - X'| / 2: the
// first a mean of each draw's closed form (a quadrature of F for the log
// chi-square), the second the integral of F (1 - F), taken by trapezoid rules
// on the line mapped about the mixture's centre with their step halved until
// two agree to 1e-8, which leaves it good to about 1e-13 (quadrature of the
// definition agrees to a few 1e-15 over the four families, draws' h spread
// by a standard deviation of 2 and x 60 scales out). Its cost grows with the
// spread of the draws' scales: h differing by 20 or more among the draws is
// the first it does not meet (about 1e-7). Every sum runs in the draws'
// order, so the numbers are the same on every run and thread.
[[nodiscard]] day_score score_day(const predictive_mixture& law, double realised);

// The parts of score_day on their own, with its refusals. At x = -inf or
// +inf: the log score -inf, F 0 or 1, the CRPS +inf.
[[nodiscard]] double log_predictive_density(const predictive_mixture& law, double x);
[[nodiscard]] double predictive_cdf(const predictive_mixture& law, double x);
[[nodiscard]] double predictive_crps(const predictive_mixture& law, double x);

}  // namespace svmh

#endif
