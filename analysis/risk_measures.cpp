/*
 * Computes the lower-tail risk of a predictive law that is an equally weighted mixture with one
 * component for each draw. tail_risk_of first finds the mixture's quantile, starting from the
 * components' own quantiles, and then averages the components' partial moments at that point to
 * get the mean and standard deviation of the tail. The law of y, a log chi-square, has no tail
 * risk and is refused. The remaining functions parse, check and print the risk levels.
 */
#include <svmh/risk_measures.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <svmh/csv_fields.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include "day_log_densities.h"

namespace svmh {

namespace {

namespace bm = boost::math;
using day_density::in_double;

constexpr double sqrt_half = 0.707106781186547524400844362104849039;
constexpr double inv_sqrt_two_pi = 0.398942280401432677939946059934381868;
constexpr double sqrt_two = 1.414213562373095048801688724209698079;
constexpr double epsilon = std::numeric_limits<double>::epsilon();

// E[1; x <= q], E[x; x <= q] and E[x^2; x <= q] of one component.
struct partial_moments {
  double mass = 0, first = 0, second = 0;
};

double normal_cdf(double z) {
  return 0.5 * std::erfc(-z * sqrt_half);
}

// P(T <= z) for T ~ t_nu.
double t_cdf(double z, double nu) {
  // The tail is the mass beyond |z| on one side, so a positive z needs the complement.
  const double tail = t_lower_tail(z, nu);
  return z <= 0 ? tail : 1 - tail;
}

// From x = m + s Z with E[Z; Z <= z] = -density and E[Z^2; Z <= z] = mass - z density. For m = 0,
// s = 1, q = 0 this gives 0.5, -0.399 and 0.5.
partial_moments normal_moments(double m, double s, double q) {
  const double z = (q - m) / s;
  const double mass = normal_cdf(z);
  const double density = inv_sqrt_two_pi * std::exp(-0.5 * (z * z));
  return {mass, m * mass - s * density, (m * m + s * s) * mass - s * (m + q) * density};
}

// x = m + s T, T ~ t_nu of scale s = exp(h/2) sqrt((nu - 2)/nu): with
// E[T; T <= z] = -(nu + z^2)/(nu - 1) f_nu(z) and, as (1 + t^2/nu) f_nu(t)
// is a multiple of the t_{nu-2} density at t sqrt((nu - 2)/nu),
// E[T^2; T <= z] = nu (nu - 1)/(nu - 2) F_{nu-2}(z sqrt((nu - 2)/nu)) - nu F_nu(z).
partial_moments t_moments(double m, double h, double nu, double q) {
  // The factor sqrt((nu - 2)/nu) makes exp(h) the variance of x; nu must exceed 2 here and in the
  // second moment.
  const double s = std::exp(h * 0.5) * std::sqrt((nu - 2) / nu);
  const double z = (q - m) / s;
  const double mass = t_cdf(z, nu);
  const double first = -((nu + z * z) / (nu - 1)) * std::exp(t_log_density(z, nu));
  const double second =
      nu * ((nu - 1) / (nu - 2)) * t_cdf(z * std::sqrt((nu - 2) / nu), nu - 2) - nu * mass;
  // Expands m + s T and its square, using the partial moments of T just computed.
  return {mass, m * mass + s * first, m * m * mass + 2 * m * s * first + s * s * second};
}

// d = +-sigma sqrt(X), X ~ chi-square(k), fairly signed: below q <= 0 lies
// half the mass of X > c = q^2/sigma^2, with E[sqrt(X); X > c] =
// sqrt(2) G((k+1)/2)/G(k/2) Q((k+1)/2, c/2) and E[X; X > c] = k Q(k/2+1, c/2).
// Above 0 the symmetric complement (E d = 0, E d^2 = sigma^2 k).
partial_moments chi_moments(double h, double k, double q) {
  const double sigma = std::exp(h * 0.5);
  // This is c/2, the argument the incomplete gamma functions take. At q = 0 it is 0, every gamma_q
  // is 1, and the mass below is one half.
  const double g = 0.5 * (q / sigma) * (q / sigma);
  const double root_mean = sqrt_two * std::exp(bm::lgamma((k + 1) * 0.5, in_double()) -
                                               bm::lgamma(k * 0.5, in_double()));
  const double beyond = 0.5 * bm::gamma_q(k * 0.5, g, in_double());
  const double first = -0.5 * sigma * root_mean * bm::gamma_q((k + 1) * 0.5, g, in_double());
  const double square = 0.5 * sigma * sigma * k * bm::gamma_q(k * 0.5 + 1, g, in_double());
  if (q <= 0) {
    return {beyond, first, square};
  }
  // The first moment is the same on both sides of 0: with E d = 0, what lies below q is minus what
  // lies above it, and by symmetry that equals the part below -q.
  return {1 - beyond, first, sigma * sigma * k - square};
}

partial_moments component_moments(const predictive_mixture& law, arma::uword i, double q) {
  switch (law.family) {
    case predictive_family::normal:
      return normal_moments(law.mean(i), std::exp(law.h(i) * 0.5), q);
    case predictive_family::student_t:
      return t_moments(law.mean(i), law.h(i), law.shape(i), q);
    case predictive_family::chi_return:
      return chi_moments(law.h(i), law.shape(i), q);
    case predictive_family::log_chi_square:
      break;
  }
  throw std::invalid_argument("the log chi-square of y has no value at risk");
}

// Partial moments, unlike conditional ones, can simply be averaged across components. Dividing by
// the probability of the tail is left to the caller.
partial_moments mixture_moments(const predictive_mixture& law, double q) {
  partial_moments sum;
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const partial_moments p = component_moments(law, i, q);
    sum.mass += p.mass;
    sum.first += p.first;
    sum.second += p.second;
  }
  const double n = static_cast<double>(law.h.n_elem);
  return {sum.mass / n, sum.first / n, sum.second / n};
}

// Component i's own a-quantile.
double component_quantile(const predictive_mixture& law, arma::uword i, double a) {
  const double h = law.h(i);
  switch (law.family) {
    case predictive_family::normal:
      // For a = 0.05, erfc_inv(0.1) is about 1.163, which times sqrt(2) gives the familiar 1.645
      // standard deviations below the mean.
      return law.mean(i) - std::exp(h * 0.5) * sqrt_two * bm::erfc_inv(2 * a, in_double());
    case predictive_family::student_t: {
      const double nu = law.shape(i);
      // P(T <= -t) = a: t^2 = nu (1/x - 1) with x = I^-1(nu/2, 1/2; 2a).
      const double x = bm::ibeta_inv(nu * 0.5, 0.5, 2 * a, in_double());
      const double t = std::sqrt(nu * (1 / x - 1));
      return law.mean(i) - std::exp(h * 0.5) * std::sqrt((nu - 2) / nu) * t;
    }
    case predictive_family::chi_return:
      // Half the mass of X lies on each side of 0, so the level is doubled before inverting the
      // upper tail, and the root is taken with a minus sign. This holds for a below 0.5.
      return -std::exp(h * 0.5) *
             std::sqrt(2 * bm::gamma_q_inv(law.shape(i) * 0.5, 2 * a, in_double()));
    case predictive_family::log_chi_square:
      break;
  }
  throw std::invalid_argument("the log chi-square of y has no value at risk");
}

// F(q) = a by Newton's steps inside [lo, hi], where F(lo) <= a <= F(hi).
double mixture_quantile(const predictive_mixture& law, double a) {
  // At the smallest component quantile no component has more than a below it, and at the largest
  // none has less, so the mixture's quantile lies between them. Starting lo and hi at opposite
  // infinities lets the first component set both.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  double sum = 0;
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const double q = component_quantile(law, i, a);
    lo = std::min(lo, q);
    hi = std::max(hi, q);
    sum += q;
  }
  double x = sum / static_cast<double>(law.h.n_elem);
  // When all components share one quantile, lo equals hi and the starting average is returned
  // without a step.
  for (int iteration = 0; iteration < 200 && lo < hi; ++iteration) {
    const double excess = predictive_cdf(law, x) - a;
    if (excess == 0) {
      return x;
    }
    (excess < 0 ? lo : hi) = x;
    double next = x - excess / std::exp(log_predictive_density(law, x));
    // A Newton step that leaves the bracket, or is NaN or infinite because the density vanishes,
    // is replaced by the midpoint. The bracket was just narrowed to x, so progress continues.
    if (!(next > lo && next < hi)) {
      next = lo + 0.5 * (hi - lo);
    }
    // Stops when the step is within rounding of x, or when the bracket is too narrow for a double
    // strictly between its ends.
    if (std::fabs(next - x) <= 2 * epsilon * std::fabs(x) || next == lo || next == hi) {
      return next;
    }
    x = next;
  }
  return x;
}

}  // namespace

bool has_tail_risk(predictive_family family) {
  return family != predictive_family::log_chi_square;
}

tail_risk tail_risk_of(const predictive_mixture& law, double level) {
  // Negated so that NaN is refused too. The upper bound of 0.5 is what the doubled level in the
  // component quantiles relies on.
  if (!(level > 0 && level < 0.5)) {
    throw std::invalid_argument("a risk level is " + number_text(level) +
                                ", but must lie in (0, 0.5)");
  }
  if (!has_tail_risk(law.family)) {
    throw std::invalid_argument("the log chi-square of y has no value at risk");
  }
  (void)predictive_cdf(law, 0);  // the mixture's refusals
  tail_risk r;
  r.level = level;
  r.value_at_risk = mixture_quantile(law, level);
  const partial_moments m = mixture_moments(law, r.value_at_risk);
  // The mass below the quantile is the level, so this division gives the conditional mean. A mean
  // of values below the quantile cannot exceed it; the minimum keeps rounding from breaking that
  // order.
  r.expected_shortfall = std::min(m.first / level, r.value_at_risk);
  r.tail_sd =
      std::sqrt(std::max(0.0, m.second / level - r.expected_shortfall * r.expected_shortfall));
  return r;
}

std::vector<tail_risk> tail_risks_of(const predictive_mixture& law,
                                     const std::vector<double>& levels) {
  std::vector<tail_risk> out;
  out.reserve(levels.size());
  for (const double a : levels) {
    out.push_back(tail_risk_of(law, a));
  }
  return out;
}

std::vector<double> default_risk_levels() {
  return {0.01, 0.05};
}

// An empty list passes. Comparing each level with the one before refuses both duplicates and
// disorder, so the first offending neighbour ends the check.
void check_risk_levels(const std::vector<double>& levels, const std::string& shown) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (!(levels[i] > 0 && levels[i] < 0.5)) {
      throw std::invalid_argument(shown + " holds " + number_text(levels[i]) +
                                  ", but a risk level must lie in (0, 0.5)");
    }
    if (i > 0 && !(levels[i] > levels[i - 1])) {
      throw std::invalid_argument(shown + " must list its levels increasing, each once");
    }
  }
}

std::vector<double> parse_risk_levels(const std::string& text, const std::string& shown) {
  // The word none gives an empty list, which means no risk figures at all.
  if (text == "none") {
    return {};
  }
  std::vector<double> levels;
  for (const std::string& field : split_csv_fields(text, shown)) {
    levels.push_back(parse_double(field, shown));
  }
  check_risk_levels(levels, shown);
  return levels;
}

std::string risk_level_text(double level) {
  return number_text(level);
}

}  // namespace svmh
