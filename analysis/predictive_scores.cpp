#include <svmh/predictive_scores.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include <svmh/number_text.h>
#include "day_log_densities.h"

namespace svmh {

namespace {

namespace bm = boost::math;

// The special functions in double throughout: Boost's default of long double
// inside costs several times as much (the incomplete beta of the t, some
// microseconds a call) for digits the scores do not need.
using in_double = bm::policies::policy<bm::policies::promote_double<false>>;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double half_pi = 1.570796326794896619231321691639751442;
constexpr double log_two = 0.693147180559945309417232121458176568;
constexpr double log_two_pi = 1.837877066409345483560659472811235279;
constexpr double sqrt_half = 0.707106781186547524400844362104849039;
constexpr double inv_sqrt_two_pi = 0.398942280401432677939946059934381868;

bool reads_mean(predictive_family f) {
  return f == predictive_family::normal || f == predictive_family::student_t;
}

bool reads_shape(predictive_family f) {
  return f != predictive_family::normal;
}

std::string draw_text(arma::uword i) {
  return "draw " + std::to_string(i + 1) + "'s ";
}

void check_mixture(const predictive_mixture& law) {
  const arma::uword n = law.h.n_elem;
  if (n == 0) {
    throw std::invalid_argument("a predictive mixture needs at least one draw's log-variance");
  }
  if (reads_mean(law.family) && law.mean.n_elem != n) {
    throw std::invalid_argument("the predictive mixture has " + std::to_string(n) +
                                " log-variances but " + std::to_string(law.mean.n_elem) + " means");
  }
  if (reads_shape(law.family) && law.shape.n_elem != n) {
    throw std::invalid_argument("the predictive mixture has " + std::to_string(n) +
                                " log-variances but " + std::to_string(law.shape.n_elem) +
                                " shapes");
  }
  const double least_shape = law.family == predictive_family::student_t ? 2 : 0;
  for (arma::uword i = 0; i < n; ++i) {
    if (!std::isfinite(law.h(i))) {
      throw std::invalid_argument(draw_text(i) + "log-variance is " + number_text(law.h(i)) +
                                  ", but must be finite");
    }
    if (reads_mean(law.family) && !std::isfinite(law.mean(i))) {
      throw std::invalid_argument(draw_text(i) + "mean is " + number_text(law.mean(i)) +
                                  ", but must be finite");
    }
    if (reads_shape(law.family) && !(law.shape(i) > least_shape && law.shape(i) < infinity)) {
      throw std::invalid_argument(draw_text(i) + "shape is " + number_text(law.shape(i)) +
                                  ", but must be finite and above " + number_text(least_shape));
    }
  }
}

// The components in the form the distribution functions read: each one's
// standardised value z = (u - loc) * inv_scale and its shape,
//   normal          loc m, inv_scale exp(-h/2)
//   student_t       loc m, inv_scale exp(-h/2) sqrt(nu / (nu - 2)), shape nu
//   chi_return      loc 0, inv_scale exp(-h/2), shape k/2 (z^2 / 2 is gamma(k/2))
//   log_chi_square  loc h, inv_scale 1, shape k/2 (exp(z) / 2 is gamma(k/2))
// and, for the integrals over the line, the mixture's mean and its centre
// and scale, the medians of the components' own.
struct components {
  predictive_family family = predictive_family::normal;
  std::vector<double> loc, inv_scale, shape;
  double mean = 0, centre = 0, scale = 1;
};

double median_of(std::vector<double> v) {
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}

components prepare(const predictive_mixture& law, bool for_integrals) {
  const std::size_t n = law.h.n_elem;
  components c;
  c.family = law.family;
  c.loc.resize(n);
  c.inv_scale.resize(n);
  c.shape.resize(n);
  std::vector<double> centres(n), scales(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double h = law.h(i);
    switch (law.family) {
      case predictive_family::normal:
        c.loc[i] = law.mean(i);
        c.inv_scale[i] = std::exp(h * (-0.5));
        centres[i] = c.loc[i];
        scales[i] = 1 / c.inv_scale[i];
        break;
      case predictive_family::student_t: {
        const double nu = law.shape(i);
        c.loc[i] = law.mean(i);
        c.inv_scale[i] = std::exp(h * (-0.5)) * std::sqrt(nu / (nu - 2));
        c.shape[i] = nu;
        centres[i] = c.loc[i];
        scales[i] = 1 / c.inv_scale[i];
        break;
      }
      case predictive_family::chi_return:
        c.loc[i] = 0;
        c.inv_scale[i] = std::exp(h * (-0.5));
        c.shape[i] = law.shape(i) * 0.5;
        centres[i] = 0;
        scales[i] = std::sqrt(law.shape(i)) / c.inv_scale[i];
        break;
      case predictive_family::log_chi_square: {
        const double a = law.shape(i) * 0.5;
        c.loc[i] = h;
        c.inv_scale[i] = 1;
        c.shape[i] = a;
        if (for_integrals) {
          centres[i] = h + (bm::digamma(a, in_double()) + log_two);  // the mean
          scales[i] = std::sqrt(bm::trigamma(a, in_double()));       // the standard deviation
        }
        break;
      }
    }
  }
  if (for_integrals) {
    double sum = 0;
    for (double m : centres) {
      sum += m;
    }
    c.mean = sum / static_cast<double>(n);
    c.centre = median_of(centres);
    c.scale = median_of(scales);
  }
  return c;
}

// One component's distribution function at its standardised value z, as
// the smaller of its two tails, which is accurate where it is tiny, and
// which one it is: `upper` when it is 1 - F.
double normal_tail(double z, bool& upper) {
  upper = z > 0;
  return 0.5 * std::erfc(std::fabs(z) * sqrt_half);
}

double student_t_tail(double z, double nu, bool& upper) {
  upper = z > 0;
  return t_lower_tail(z, nu);
}

double chi_return_tail(double z, double a, bool& upper) {
  upper = z > 0;
  const double g = 0.5 * (z * z);
  return g < infinity ? 0.5 * bm::gamma_q(a, g, in_double()) : 0;
}

double log_chi_square_tail(double z, double a, bool& upper) {
  const double g = 0.5 * std::exp(z);
  upper = !(g < a);  // a is just above the gamma(a)'s median
  if (!upper) {
    return bm::gamma_p(a, g, in_double());
  }
  return g < infinity ? bm::gamma_q(a, g, in_double()) : 0;
}

// F(u) and 1 - F(u) of the mixture, each summed from the components' tails
// on its side, so that neither loses digits where it is small.
struct both_tails {
  double lower = 0;  // F(u)
  double upper = 0;  // 1 - F(u)
};

template <class Tail>
both_tails sum_tails(const components& c, double u, Tail tail) {
  const std::size_t n = c.loc.size();
  double lower = 0;
  double upper = 0;
  std::size_t n_upper = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bool is_upper = false;
    const double t = tail((u - c.loc[i]) * c.inv_scale[i], c.shape[i], is_upper);
    if (is_upper) {
      upper += t;
      ++n_upper;
    } else {
      lower += t;
    }
  }
  // Each side's sum of tails is at most about half its count: no cancellation.
  const double n_lower = static_cast<double>(n - n_upper);
  const double total = static_cast<double>(n);
  return {(lower + (static_cast<double>(n_upper) - upper)) / total,
          (upper + (n_lower - lower)) / total};
}

both_tails mixture_tails(const components& c, double u) {
  switch (c.family) {
    case predictive_family::normal:
      return sum_tails(c, u, [](double z, double, bool& up) { return normal_tail(z, up); });
    case predictive_family::student_t:
      return sum_tails(c, u, student_t_tail);
    case predictive_family::chi_return:
      return sum_tails(c, u, chi_return_tail);
    case predictive_family::log_chi_square:
      return sum_tails(c, u, log_chi_square_tail);
  }
  return {not_a_number, not_a_number};
}

// log f_i(x) of draw i.
double component_log_density(const predictive_mixture& law, arma::uword i, double x) {
  const double h = law.h(i);
  switch (law.family) {
    case predictive_family::normal:
      return normal_return_log_density((x - law.mean(i)) * std::exp(h * (-0.5)), h);
    case predictive_family::student_t:
      return unit_t_return_log_density(x - law.mean(i), h, law.shape(i));
    case predictive_family::chi_return: {
      const double k = law.shape(i);
      const double z = x * std::exp(h * (-0.5));
      // |d|^(k-1) is 1 for k = 1, also at d = 0: the law is then the normal.
      const double power = k == 1 ? 0 : (k - 1) * std::log(std::fabs(x));
      return power - (k * 0.5) * h - 0.5 * (z * z) - (k * 0.5) * log_two -
             bm::lgamma(k * 0.5, in_double());
    }
    case predictive_family::log_chi_square: {
      const double a = law.shape(i) * 0.5;
      const double w = x - h;
      return a * w - 0.5 * std::exp(w) - a * log_two - bm::lgamma(a, in_double());
    }
  }
  return not_a_number;
}

double log_density_of(const predictive_mixture& law, double x) {
  if (std::isnan(x)) {
    return not_a_number;
  }
  if (std::isinf(x)) {
    return -infinity;
  }
  const arma::uword n = law.h.n_elem;
  std::vector<double> terms(n);
  double largest = -infinity;
  for (arma::uword i = 0; i < n; ++i) {
    terms[i] = component_log_density(law, i, x);
    largest = std::max(largest, terms[i]);
  }
  if (std::isinf(largest)) {
    return largest;  // no draw gives x a density, or one an infinite one
  }
  double sum = 0;
  for (arma::uword i = 0; i < n; ++i) {
    sum += std::exp(terms[i] - largest);
  }
  return largest + std::log(sum / static_cast<double>(n));
}

double cdf_of(const predictive_mixture& law, double x) {
  if (std::isnan(x)) {
    return not_a_number;
  }
  if (std::isinf(x)) {
    return x > 0 ? 1 : 0;
  }
  return mixture_tails(prepare(law, false), x).lower;
}

// ---------------------------------------------------------------------------
// The CRPS as E|X - x| - E|X - X'| / 2, X and X' independent draws of the
// mixture. The first is a mean of the components' own, in closed form but
// for the log chi-square; the second is the integral of F (1 - F) over the
// line, smooth, with no kink at x and the same for every x.

// The trapezoid rule in t on the line mapped to t, with its step halved
// until two rules agree: for an integrand analytic near the real line the
// error falls as exp(-c / step), so each halving about squares the relative
// error and the last rule is far better than the agreement asked for.
//   whole_line:  v = sinh(t), for tails no heavier than exponential;
//   heavy_tails: v = sinh(pi/2 sinh(t)), for algebraic tails (the t's);
//   half_line:   w = exp(t - exp(-t)) on w > 0, whose nodes crowd to 0 fast
//                enough for a power of w at 0 (the chi's cusp).
enum class line_map { whole_line, heavy_tails, half_line };

constexpr double first_step = 0.5;
constexpr int least_halvings = 2;
constexpr int most_halvings = 12;
constexpr double agreement = 1e-8;
// A node's term this small against the sum ends the rule's run outwards.
constexpr double negligible_term = 1e-18;

struct mapped_point {
  double v = 0;       // where the integrand is read
  double weight = 0;  // dv / dt
};

mapped_point map_point(line_map map, double t) {
  switch (map) {
    case line_map::whole_line:
      return {std::sinh(t), std::cosh(t)};
    case line_map::heavy_tails: {
      const double inner = half_pi * std::sinh(t);
      return {std::sinh(inner), half_pi * std::cosh(t) * std::cosh(inner)};
    }
    case line_map::half_line: {
      const double e = std::exp(-t);
      const double w = std::exp(t - e);
      return {w, w * (1 + e)};
    }
  }
  return {not_a_number, not_a_number};
}

// Where the map's nodes stop in any case: beyond them v overflows or
// underflows, or (whole line) lies beyond 1e17 units.
double last_t(line_map map, int direction) {
  switch (map) {
    case line_map::whole_line:
      return 40;
    case line_map::heavy_tails:
      return 6.5;
    case line_map::half_line:
      return direction > 0 ? 40 : 6;
  }
  return 0;
}

// The sum over the nodes t = start + j * spacing and their mirror images
// -t, each way run outwards until two terms in a row are negligible against
// `sum_so_far` and the run's own sum.
template <class G>
double run_of_terms(const G& g, line_map map, double start, double spacing, double sum_so_far) {
  double sum = 0;
  for (int direction : {1, -1}) {
    int small = 0;
    for (int j = 0;; ++j) {
      const double t = start + spacing * j;
      if (t > last_t(map, direction)) {
        break;
      }
      const mapped_point p = map_point(map, direction * t);
      const double term = g(p.v) * p.weight;
      sum += term;
      small = std::fabs(term) <= negligible_term * (std::fabs(sum_so_far) + std::fabs(sum))
                  ? small + 1
                  : 0;
      if (small == 2) {
        break;
      }
    }
  }
  return sum;
}

// The integral of g over the mapped line (v over the reals, or w > 0).
template <class G>
double integral(const G& g, line_map map) {
  double step = first_step;
  // t = 0 once, then the nodes j * step both ways.
  const mapped_point middle = map_point(map, 0);
  double sum = g(middle.v) * middle.weight;
  sum += run_of_terms(g, map, step, step, sum);
  double rule = sum * step;
  for (int halving = 1; halving <= most_halvings; ++halving) {
    const double added = run_of_terms(g, map, step * 0.5, step, rule / step);
    const double finer = 0.5 * rule + added * (step * 0.5);
    step *= 0.5;
    const bool agree = std::fabs(finer - rule) <= agreement * std::fabs(finer);
    rule = finer;
    if (halving >= least_halvings && agree) {
      break;
    }
  }
  return rule;
}

// E|X - x| for each family's components, on average.
double normal_mean_distance(const predictive_mixture& law, double x) {
  double sum = 0;
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const double s = std::exp(law.h(i) * 0.5);
    const double z = std::fabs(x - law.mean(i)) / s;
    // z (2 Phi(z) - 1) + 2 phi(z) for z >= 0
    sum += s * (z * std::erf(z * sqrt_half) + 2 * (inv_sqrt_two_pi * std::exp(-0.5 * (z * z))));
  }
  return sum / static_cast<double>(law.h.n_elem);
}

double student_t_mean_distance(const predictive_mixture& law, double x) {
  double sum = 0;
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const double nu = law.shape(i);
    const double s = std::exp(law.h(i) * 0.5) * std::sqrt((nu - 2) / nu);
    const double z = std::fabs(x - law.mean(i)) / s;
    // z (2 F(z) - 1) + 2 f(z) (nu + z^2) / (nu - 1) for the t_nu at z >= 0
    const double density = std::exp(t_log_density(z, nu));
    sum += s * (z * (1 - 2 * t_lower_tail(z, nu)) + 2 * density * ((nu + z * z) / (nu - 1)));
  }
  return sum / static_cast<double>(law.h.n_elem);
}

double chi_return_mean_distance(const predictive_mixture& law, double x) {
  // With R = exp(h/2) sqrt(X) and a = |x|: E|D - a| = a P(R <= a) + E[R; R > a],
  // and E[sqrt(X); X > c] = sqrt(2) G((k+1)/2) / G(k/2) Q((k+1)/2, c/2).
  const double a = std::fabs(x);
  double sum = 0;
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const double k = law.shape(i);
    const double sigma = std::exp(law.h(i) * 0.5);
    const double z = a / sigma;
    const double g = 0.5 * (z * z);
    const double below = g < infinity ? bm::gamma_p(k * 0.5, g, in_double()) : 1;
    const double beyond = g < infinity ? bm::gamma_q((k + 1) * 0.5, g, in_double()) : 0;
    const double mean_root = std::exp(0.5 * log_two + (bm::lgamma((k + 1) * 0.5, in_double()) -
                                                       bm::lgamma(k * 0.5, in_double())));
    sum += a * below + sigma * (mean_root * beyond);
  }
  return sum / static_cast<double>(law.h.n_elem);
}

// The log chi-square's: E|X - x| = (E X - x) + 2 int_{u < x} F(u) du, or
// (x - E X) + 2 int_{u > x} (1 - F(u)) du, with the integral taken on the
// side of x away from the centre, where it is small and has no plateau.
double log_chi_square_mean_distance(const components& c, double x) {
  const double mean = c.mean;
  const double s = c.scale;
  if (x <= c.centre) {
    const double below =
        integral([&](double w) { return mixture_tails(c, x - s * w).lower; }, line_map::half_line);
    return (mean - x) + 2 * (s * below);
  }
  const double above =
      integral([&](double w) { return mixture_tails(c, x + s * w).upper; }, line_map::half_line);
  return (x - mean) + 2 * (s * above);
}

// E|X - X'| / 2 = int F (1 - F) du.
double half_mean_spread(const components& c) {
  const auto spread = [&](double u) {
    const both_tails f = mixture_tails(c, u);
    return f.lower * f.upper;
  };
  const double s = c.scale;
  switch (c.family) {
    case predictive_family::normal:
    case predictive_family::log_chi_square:
      return s * integral([&](double v) { return spread(c.centre + s * v); }, line_map::whole_line);
    case predictive_family::student_t:
      return s *
             integral([&](double v) { return spread(c.centre + s * v); }, line_map::heavy_tails);
    case predictive_family::chi_return:
      // Symmetric about 0, where F - 1/2 goes as |d|^k: twice the half line from 0.
      return 2 * s * integral([&](double w) { return spread(s * w); }, line_map::half_line);
  }
  return not_a_number;
}

double crps_of(const predictive_mixture& law, double x) {
  if (std::isnan(x)) {
    return not_a_number;
  }
  if (std::isinf(x)) {
    return infinity;
  }
  const components c = prepare(law, true);
  double distance = 0;
  switch (law.family) {
    case predictive_family::normal:
      distance = normal_mean_distance(law, x);
      break;
    case predictive_family::student_t:
      distance = student_t_mean_distance(law, x);
      break;
    case predictive_family::chi_return:
      distance = chi_return_mean_distance(law, x);
      break;
    case predictive_family::log_chi_square:
      distance = log_chi_square_mean_distance(c, x);
      break;
  }
  return distance - half_mean_spread(c);
}

}  // namespace

double log_predictive_density(const predictive_mixture& law, double x) {
  check_mixture(law);
  return log_density_of(law, x);
}

double predictive_cdf(const predictive_mixture& law, double x) {
  check_mixture(law);
  return cdf_of(law, x);
}

double predictive_crps(const predictive_mixture& law, double x) {
  check_mixture(law);
  return crps_of(law, x);
}

day_score score_day(const predictive_mixture& law, double realised) {
  check_mixture(law);
  if (std::isnan(realised)) {
    return {not_a_number, not_a_number, not_a_number, not_a_number};
  }
  day_score s;
  s.log_score = log_density_of(law, realised);
  s.crps = crps_of(law, realised);
  s.pit = cdf_of(law, realised);
  s.covered = (s.pit >= band_low && s.pit <= band_high) ? 1 : 0;
  return s;
}

}  // namespace svmh
