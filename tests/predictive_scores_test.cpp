// The scores of a realised value under the mixture of the draws' laws:
// identical draws against the closed forms of their one law, each family
// and mixtures of two very different draws against independent quadrature
// of the density and the distribution function, the far tails, a missing
// day and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/digamma.hpp>

#include <svmh/predictive_scores.h>

using namespace svmh;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double pi = std::acos(-1.0);

predictive_mixture law_of(predictive_family family, std::vector<double> mean, std::vector<double> h,
                          std::vector<double> shape = {}) {
  predictive_mixture law;
  law.family = family;
  law.mean = arma::vec(mean);
  law.h = arma::vec(h);
  law.shape = arma::vec(shape);
  return law;
}

double relative_error(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// The integral of f over the line cut at `cuts`: exp-sinh on the two half
// lines, tanh-sinh on the pieces between, each to 1e-13. Tanh-sinh is given
// the form of f that also takes the distance to the nearer end, with which
// it places its nodes from the ends and never on one (a chi density of
// k < 1 is infinite at 0).
template <class F>
double line_integral(const F& f, std::vector<double> cuts) {
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  boost::math::quadrature::exp_sinh<double> half_line;
  boost::math::quadrature::tanh_sinh<double> piece;
  const double tolerance = 1e-13;
  double sum = half_line.integrate(f, -infinity, cuts.front(), tolerance) +
               half_line.integrate(f, cuts.back(), infinity, tolerance);
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    sum += piece.integrate([&](double u, double) { return f(u); }, cuts[i - 1], cuts[i], tolerance);
  }
  return sum;
}

// Where a draw's law lies and how wide it is, for the cuts of the quadrature
// and the realised values: the centre and the standard deviation, roughly.
struct extent {
  double centre, spread;
};

extent draw_extent(const predictive_mixture& law, arma::uword i) {
  switch (law.family) {
    case predictive_family::normal:
    case predictive_family::student_t:
      return {law.mean(i), std::exp(law.h(i) * 0.5)};
    case predictive_family::chi_return:
      return {0, std::exp(law.h(i) * 0.5) * std::sqrt(law.shape(i))};
    case predictive_family::log_chi_square:
      return {law.h(i) + std::log(law.shape(i)), 2};
  }
  return {0, 1};
}

std::vector<double> cuts_of(const predictive_mixture& law, double x) {
  std::vector<double> cuts = {x};
  if (law.family == predictive_family::chi_return) {
    cuts.push_back(0);  // where the density of k < 1 is infinite
  }
  for (arma::uword i = 0; i < law.h.n_elem; ++i) {
    const extent e = draw_extent(law, i);
    for (double k : {-3.0, 0.0, 3.0}) {
      cuts.push_back(e.centre + k * e.spread);
    }
  }
  return cuts;
}

double density(const predictive_mixture& law, double u) {
  return std::exp(log_predictive_density(law, u));
}

// The CRPS straight from its definition with the distribution function.
double crps_by_quadrature(const predictive_mixture& law, double x) {
  return line_integral(
      [&](double u) {
        const double f = predictive_cdf(law, u);
        return u < x ? f * f : (1 - f) * (1 - f);
      },
      cuts_of(law, x));
}

TEST(PredictiveScores, OfIdenticalDrawsAreTheClosedFormsOfTheirOneLaw) {
  // The normal N(m, s^2), s = exp(h/2), at z = (x - m) / s.
  const struct {
    double m, h, z;
  } normals[] = {{0.1, -0.6, 0}, {0.1, -0.6, 0.7}, {-2, 1.5, -2.2},
                 {-2, 1.5, 4},   {0.3, 0.2, -30},  // PIT about 5e-198, from the lower tail
                 {0.3, 0.2, 60}};                  // every density underflows, not their log
  for (const auto& c : normals) {
    const double s = std::exp(c.h * 0.5);
    const double x = c.m + s * c.z;
    const predictive_mixture law =
        law_of(predictive_family::normal, {c.m, c.m, c.m, c.m}, {c.h, c.h, c.h, c.h});
    const double phi = std::exp(-0.5 * c.z * c.z) / std::sqrt(2 * pi);
    const day_score got = score_day(law, x);
    EXPECT_LT(relative_error(got.log_score, -0.5 * c.z * c.z - std::log(s * std::sqrt(2 * pi))),
              1e-13)
        << c.z;
    // The rounding of z alone moves a far tail by about z^2 units of the last place.
    EXPECT_LT(relative_error(got.pit, 0.5 * std::erfc(-c.z / std::sqrt(2.0))),
              1e-13 * std::max(1.0, c.z * c.z))
        << c.z;
    const double crps = s * (c.z * std::erf(c.z / std::sqrt(2.0)) + 2 * phi - 1 / std::sqrt(pi));
    EXPECT_LT(relative_error(got.crps, crps), 1e-12) << c.z;
  }

  // The t of unit variance: nu_i degrees of freedom and scale s = exp(h/2) sqrt((nu-2)/nu).
  const struct {
    double nu, m, h, z;
  } ts[] = {{2.1, 0.2, -0.4, 0}, {2.1, 0.2, -0.4, -3}, {2.1, 0.2, -0.4, 25},
            {5, -1, 0.8, 1.3},   {5, -1, 0.8, -40},    {40, 0, 0, 2.5}};
  for (const auto& c : ts) {
    const double s = std::exp(c.h * 0.5) * std::sqrt((c.nu - 2) / c.nu);
    const double x = c.m + s * c.z;
    const predictive_mixture law =
        law_of(predictive_family::student_t, {c.m, c.m, c.m}, {c.h, c.h, c.h}, {c.nu, c.nu, c.nu});
    const boost::math::students_t t(c.nu);
    const double f = boost::math::pdf(t, c.z);
    const double lower = boost::math::cdf(t, -std::fabs(c.z));
    const double spread = 2 * std::sqrt(c.nu) * boost::math::beta(0.5, c.nu - 0.5) /
                          ((c.nu - 1) * std::pow(boost::math::beta(0.5, c.nu / 2), 2));
    const double crps =
        s * (std::fabs(c.z) * (1 - 2 * lower) + 2 * f * (c.nu + c.z * c.z) / (c.nu - 1) - spread);
    const day_score got = score_day(law, x);
    EXPECT_LT(relative_error(got.log_score, std::log(f / s)), 1e-13) << c.nu << " " << c.z;
    EXPECT_LT(relative_error(got.pit, boost::math::cdf(t, c.z)), 1e-13) << c.nu << " " << c.z;
    EXPECT_LT(relative_error(got.crps, crps), 1e-12) << c.nu << " " << c.z;
  }
}

TEST(PredictiveScores, ChiReturnOfOneDegreeOfFreedomIsTheNormalOfMeanZero) {
  const std::vector<double> h = {-1, 0.3, 2};
  const predictive_mixture chi = law_of(predictive_family::chi_return, {}, h, {1, 1, 1});
  const predictive_mixture normal = law_of(predictive_family::normal, {0, 0, 0}, h);
  for (double x : {0.0, 0.4, -1.5, 6.0, -40.0}) {
    const day_score a = score_day(chi, x);
    const day_score b = score_day(normal, x);
    EXPECT_LT(relative_error(a.log_score, b.log_score), 1e-13) << x;
    EXPECT_LT(relative_error(a.pit, b.pit), 1e-13) << x;
    EXPECT_LT(relative_error(a.crps, b.crps), 1e-12) << x;
  }
}

TEST(PredictiveScores, EachFamilyAndMixturesOfTwoVeryDifferentDrawsMatchQuadrature) {
  const struct {
    const char* name;
    predictive_mixture law;
  } rows[] = {
      {"normal", law_of(predictive_family::normal, {0.3}, {-0.7})},
      {"t", law_of(predictive_family::student_t, {-0.2}, {0.4}, {5})},
      {"chi, k < 1", law_of(predictive_family::chi_return, {}, {0.5}, {0.5})},
      {"chi", law_of(predictive_family::chi_return, {}, {-1}, {3.5})},
      {"log chi-square", law_of(predictive_family::log_chi_square, {}, {0.2}, {1})},
      {"log chi-square, k = 7", law_of(predictive_family::log_chi_square, {}, {-0.3}, {7})},
      {"two normals", law_of(predictive_family::normal, {-1, 2}, {-3, 2})},
      {"two t", law_of(predictive_family::student_t, {-1, 2}, {-3, 2}, {2.1, 30})},
      {"two chi", law_of(predictive_family::chi_return, {}, {-3, 2}, {0.5, 6})},
      {"two log chi-square", law_of(predictive_family::log_chi_square, {}, {-3, 2}, {0.5, 6})},
  };
  for (const auto& r : rows) {
    const predictive_mixture& law = r.law;
    const auto f = [&](double u) { return density(law, u); };
    EXPECT_NEAR(line_integral(f, cuts_of(law, 0)), 1, 1e-11) << r.name;

    // The one draw's moment that pins the scale of its law.
    if (law.h.n_elem == 1) {
      const double h = law.h(0);
      double moment = 0, expected = 0;
      switch (law.family) {
        case predictive_family::normal:
        case predictive_family::student_t: {
          const double m = law.mean(0);
          moment =
              line_integral([&](double u) { return (u - m) * (u - m) * f(u); }, cuts_of(law, m));
          expected = std::exp(h);
          break;
        }
        case predictive_family::chi_return:
          moment = line_integral([&](double u) { return u * u * f(u); }, cuts_of(law, 0));
          expected = law.shape(0) * std::exp(h);
          break;
        case predictive_family::log_chi_square:
          moment = line_integral([&](double u) { return u * f(u); }, cuts_of(law, 0));
          expected = h + boost::math::digamma(law.shape(0) / 2) + std::log(2.0);
          break;
      }
      EXPECT_LT(relative_error(moment, expected), 1e-10) << r.name;
    }

    // Realised values about the middle of the widest draw, and 20 of its
    // spreads out on both sides.
    extent widest = draw_extent(law, 0);
    for (arma::uword i = 1; i < law.h.n_elem; ++i) {
      if (draw_extent(law, i).spread > widest.spread) {
        widest = draw_extent(law, i);
      }
    }
    for (double k : {-20.0, -1.7, 0.05, 0.6, 3.0, 20.0}) {
      const double x = widest.centre + k * widest.spread;
      const double below =
          line_integral([&](double u) { return u < x ? f(u) : 0; }, cuts_of(law, x));
      const double pit = predictive_cdf(law, x);
      EXPECT_LT(std::fabs(pit - below), 1e-11 * pit + 1e-15) << r.name << " at " << x;
      EXPECT_LT(relative_error(predictive_crps(law, x), crps_by_quadrature(law, x)), 1e-10)
          << r.name << " at " << x;
      EXPECT_TRUE(std::isfinite(log_predictive_density(law, x))) << r.name << " at " << x;
    }
  }
}

TEST(PredictiveScores, FarTailsKeepAFiniteLogScoreAndTheEndsOfTheLineTheirLimits) {
  // Sixty standard deviations of the wide draw out, the narrow one's density
  // is exp(-1e4) and the wide one's exp(-1800): the log is the wide one's
  // and a half.
  const predictive_mixture law = law_of(predictive_family::normal, {0, 0}, {-2, 0});
  for (double x : {60.0, -60.0}) {
    EXPECT_LT(relative_error(log_predictive_density(law, x),
                             std::log(0.5) - 1800 - 0.5 * std::log(2 * pi)),
              1e-14);
  }
  const predictive_mixture t = law_of(predictive_family::student_t, {0}, {0}, {3});
  EXPECT_TRUE(std::isfinite(log_predictive_density(t, 1e150)));
  EXPECT_GT(predictive_cdf(t, -1e10), 0);

  // At the ends of the line themselves.
  for (const predictive_mixture& law : {law, t, law_of(predictive_family::chi_return, {}, {0}, {3}),
                                        law_of(predictive_family::log_chi_square, {}, {0}, {3})}) {
    for (double x : {-infinity, infinity}) {
      const day_score s = score_day(law, x);
      EXPECT_EQ(s.log_score, -infinity) << x;
      EXPECT_EQ(s.pit, x > 0 ? 1 : 0) << x;
      EXPECT_EQ(s.crps, infinity) << x;
    }
  }
}

TEST(PredictiveScores, CoverageIsThePitWithinTheBand) {
  const predictive_mixture law = law_of(predictive_family::normal, {1}, {0});
  // PIT 0.0446, 0.0548, 0.5, 0.9452 and 0.9554.
  const struct {
    double x, covered;
  } cases[] = {{1 - 1.7, 0}, {1 - 1.6, 1}, {1, 1}, {1 + 1.6, 1}, {1 + 1.7, 0}};
  for (const auto& c : cases) {
    const day_score s = score_day(law, c.x);
    EXPECT_EQ(s.covered, c.covered) << c.x;
    EXPECT_EQ(s.pit, predictive_cdf(law, c.x));
    EXPECT_EQ(s.crps, predictive_crps(law, c.x));
    EXPECT_EQ(s.log_score, log_predictive_density(law, c.x));
  }
}

TEST(PredictiveScores, AMissingDayScoresNaNEverywhere) {
  const day_score s = score_day(law_of(predictive_family::student_t, {0}, {0}, {6}), not_a_number);
  EXPECT_TRUE(std::isnan(s.log_score) && std::isnan(s.crps) && std::isnan(s.pit) &&
              std::isnan(s.covered));
}

TEST(PredictiveScores, RefuseMixturesWithoutDrawsUnequalVectorsOrValuesOutsideTheirLaws) {
  using fam = predictive_family;
  const struct {
    predictive_mixture law;
    std::string message;  // empty: accepted
  } cases[] = {
      {law_of(fam::normal, {}, {}), "a predictive mixture needs at least one draw's log-variance"},
      {law_of(fam::normal, {0}, {0, 1}), "the predictive mixture has 2 log-variances but 1 means"},
      {law_of(fam::student_t, {0, 0}, {0, 1}, {5}),
       "the predictive mixture has 2 log-variances but 1 shapes"},
      {law_of(fam::log_chi_square, {}, {0}, {}),
       "the predictive mixture has 1 log-variances but 0 shapes"},
      {law_of(fam::student_t, {0, 0}, {0, 1}, {5, 2}),
       "draw 2's shape is 2, but must be finite and above 2"},
      {law_of(fam::chi_return, {}, {0}, {0}),
       "draw 1's shape is 0, but must be finite and above 0"},
      {law_of(fam::log_chi_square, {}, {0}, {infinity}),
       "draw 1's shape is inf, but must be finite and above 0"},
      {law_of(fam::normal, {0, 0}, {0, not_a_number}),
       "draw 2's log-variance is nan, but must be finite"},
      {law_of(fam::student_t, {infinity}, {0}, {5}), "draw 1's mean is inf, but must be finite"},
      // The vectors a family does not read may have any length.
      {law_of(fam::normal, {0, 0}, {0, 1}, {-1}), ""},
      {law_of(fam::chi_return, {5}, {0, 1}, {1, 2}), ""},
      {law_of(fam::log_chi_square, {}, {0}, {3}), ""},
  };
  for (const auto& c : cases) {
    const auto message_of = [&](auto call) -> std::string {
      try {
        call();
      } catch (const std::invalid_argument& e) {
        return e.what();
      }
      return "";
    };
    EXPECT_EQ(message_of([&] { (void)score_day(c.law, 0.5); }), c.message);
    EXPECT_EQ(message_of([&] { (void)log_predictive_density(c.law, 0.5); }), c.message);
    EXPECT_EQ(message_of([&] { (void)predictive_cdf(c.law, 0.5); }), c.message);
    EXPECT_EQ(message_of([&] { (void)predictive_crps(c.law, 0.5); }), c.message);
  }
}

}  // namespace
