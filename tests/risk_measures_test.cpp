// The value at risk and expected shortfall of predictive mixtures against
// closed forms and against integrals of the densities written out here.

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <boost/math/special_functions/erf.hpp>

#include <svmh/predictive_scores.h>
#include <svmh/risk_measures.h>

namespace svmh {
namespace {

constexpr double pi = 3.141592653589793238462643383279502884;

// h is a log variance: a component's standard deviation is exp(h/2). The last member stays empty
// because a normal has no degrees of freedom, which the other families below pass there.
predictive_mixture normal_law(const arma::vec& mean, const arma::vec& h) {
  return {predictive_family::normal, mean, h, {}};
}

// The standard normal's a-quantile.
double probit(double a) {
  // The normal distribution function is erfc(-z / sqrt(2)) / 2, and solving it for z gives this
  // line. For a = 0.05 the result is about -1.645.
  return -std::sqrt(2.0) * boost::math::erfc_inv(2 * a);
}

TEST(RiskMeasures, OneNormalComponentIsTheTruncatedNormal) {
  const double m = 0.1, s = 2, a = 0.05;
  // Passing h = 2 log(s) makes the standard deviation exactly the s of the closed forms, up to
  // rounding.
  const tail_risk r = tail_risk_of(normal_law({m}, {2 * std::log(s)}), a);
  const double z = probit(a);
  // lambda is the normal density at z over a, about 2.063 here. The value at risk is then near
  // -3.19 and the shortfall near -4.03: both are signed returns, not losses turned positive.
  const double lambda = std::exp(-0.5 * z * z) / std::sqrt(2 * pi) / a;
  EXPECT_NEAR(r.value_at_risk, m + s * z, 1e-14);
  EXPECT_NEAR(r.expected_shortfall, m - s * lambda, 1e-13);
  // z is negative, so -z * lambda adds to the variance: 1 + 3.393 - 4.255 is about 0.138, and the
  // tail deviation about 0.743.
  EXPECT_NEAR(r.tail_sd, s * std::sqrt(1 - z * lambda - lambda * lambda), 1e-12);
  EXPECT_EQ(r.level, a);
}

// Averaging a law with itself changes nothing, so any difference beyond rounding would come from
// how the components are weighted or combined.
TEST(RiskMeasures, EqualComponentsAreOneComponent) {
  for (const double a : {0.001, 0.01, 0.05, 0.25}) {
    const tail_risk one = tail_risk_of(normal_law({-0.3}, {0.7}), a);
    const tail_risk two = tail_risk_of(normal_law({-0.3, -0.3}, {0.7, 0.7}), a);
    EXPECT_NEAR(two.value_at_risk, one.value_at_risk, 1e-14) << a;
    EXPECT_NEAR(two.expected_shortfall, one.expected_shortfall, 1e-14) << a;
    EXPECT_NEAR(two.tail_sd, one.tail_sd, 1e-13) << a;
  }
}

// E[1], E[x] and E[x^2] below q of a density, by Simpson's rule in t with
// x = q - exp(t), which reaches far into a t's tail.
struct reference_tail {
  // The moments are sums over the tail and are not yet divided by its mass. The caller does that.
  double mass = 0, first = 0, second = 0;
};

reference_tail integrate_below(const std::function<double(double)>& density, double q) {
  // The grid runs from exp(-40), about 4e-18 below q, to exp(14), about 1.2 million below it.
  const double lo = -40, hi = 14;
  // Simpson's rule needs an even number of intervals.
  const int n = 40000;
  const double step = (hi - lo) / n;
  reference_tail sum;
  for (int i = 0; i <= n; ++i) {
    // w is the distance below q and also the factor dx/dt of the substitution, which is why it
    // multiplies the density in f.
    const double w = std::exp(lo + step * i);
    const double x = q - w;
    // The weights run 1, 4, 2, 4, ..., 4, 1, times a third of the step.
    const double weight = (i == 0 || i == n ? 1 : (i % 2 == 1 ? 4 : 2)) * step / 3;
    const double f = density(x) * w * weight;
    sum.mass += f;
    sum.first += f * x;
    sum.second += f * x * x;
  }
  return sum;
}

// The density of m + exp(h/2) sqrt((nu - 2)/nu) T, T ~ t_nu.
double unit_t_density(double x, double m, double h, double nu) {
  // A t with nu degrees of freedom has variance nu / (nu - 2). This factor undoes it, so exp(h) is
  // the variance of the component, and nu must exceed 2. For nu = 5 the factor is about 0.775.
  const double s = std::exp(h / 2) * std::sqrt((nu - 2) / nu);
  const double z = (x - m) / s;
  return std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2) - 0.5 * std::log(nu * pi) -
                  (nu + 1) / 2 * std::log1p(z * z / nu)) /
         s;
}

// The density of +-exp(h/2) sqrt(X), X ~ chi-square(k), fairly signed.
double chi_return_density(double d, double h, double k) {
  const double sigma = std::exp(h / 2);
  const double z = d / sigma;
  // The random sign halves the chi density on each side, which cancels its factor of 2. The log of
  // |z| needs d other than 0, and the integral meets that by staying below a negative quantile.
  return std::exp((k - 1) * std::log(std::fabs(z)) - 0.5 * z * z - (k / 2) * std::log(2.0) -
                  std::lgamma(k / 2)) /
         sigma;
}

void expect_tail(const tail_risk& r, const std::function<double(double)>& density, double a,
                 const std::string& what) {
  // Integrating up to the reported quantile tests it too: the mass below it must come out as a.
  // The shortfall and deviation are then checked over that same tail.
  const reference_tail t = integrate_below(density, r.value_at_risk);
  const double es = t.first / t.mass;
  EXPECT_NEAR(t.mass, a, 1e-10 * a) << what;
  EXPECT_NEAR(r.expected_shortfall, es, 1e-9 * std::fabs(es)) << what;
  // The variance is a difference of two larger numbers and loses digits, hence the loosest
  // tolerance of the three.
  EXPECT_NEAR(r.tail_sd, std::sqrt(t.second / t.mass - es * es), 1e-7 * r.tail_sd) << what;
}

TEST(RiskMeasures, TailsMatchIntegralsOfTheDensities) {
  const double a = 0.01;
  const predictive_mixture t = {predictive_family::student_t, {0.2, -0.1}, {0.5, -0.4}, {5, 3.5}};
  expect_tail(
      tail_risk_of(t, a),
      [](double x) {
        // The components weigh the same, so the density of a mixture of two is half the sum of
        // theirs.
        return 0.5 * (unit_t_density(x, 0.2, 0.5, 5) + unit_t_density(x, -0.1, -0.4, 3.5));
      },
      a, "two t components");
  const predictive_mixture two_normals = normal_law({0.5, -1}, {0, 1.5});
  expect_tail(
      tail_risk_of(two_normals, a),
      [](double x) {
        // The second component has h = 1.5, so its deviation is exp(0.75), about 2.117. The first
        // has h = 0 and deviation 1.
        const double s = std::exp(0.75);
        return 0.5 *
               (std::exp(-0.5 * (x - 0.5) * (x - 0.5)) +
                std::exp(-0.5 * (x + 1) * (x + 1) / (s * s)) / s) /
               std::sqrt(2 * pi);
      },
      a, "two normals");
  // The means are empty because this law is symmetric about 0.
  const predictive_mixture chi = {predictive_family::chi_return, {}, {0.3, -0.2}, {3, 3}};
  expect_tail(
      tail_risk_of(chi, 0.05),
      [](double d) {
        return 0.5 * (chi_return_density(d, 0.3, 3) + chi_return_density(d, -0.2, 3));
      },
      0.05, "chi, k = 3");
}

TEST(RiskMeasures, TheQuantileSolvesTheDistributionFunction) {
  const predictive_mixture t = {
      predictive_family::student_t, {0, 0.4, -0.2}, {-1, 0.3, 2.0}, {2.5, 8, 30}};
  for (const double a : {1e-4, 0.01, 0.05, 0.4}) {
    const double q = tail_risk_of(t, a).value_at_risk;
    // The tolerance is absolute, 3.2e-15, and so is relatively loosest at the smallest level.
    EXPECT_NEAR(predictive_cdf(t, q), a, 4e-16 * 8) << a;
    // A point slightly further down must lie strictly below the level, which pins q from the other
    // side.
    EXPECT_LT(predictive_cdf(t, std::nextafter(q, -INFINITY) - 1e-12 * std::fabs(q)), a) << a;
  }
  // k = 1: the chi of the return is the normal of mean 0.
  const tail_risk chi = tail_risk_of({predictive_family::chi_return, {}, {0.6}, {1}}, 0.05);
  const tail_risk normal = tail_risk_of(normal_law({0}, {0.6}), 0.05);
  EXPECT_NEAR(chi.value_at_risk, normal.value_at_risk, 1e-14);
  EXPECT_NEAR(chi.expected_shortfall, normal.expected_shortfall, 1e-13);
}

TEST(RiskMeasures, RefusesLevelsOutsideTheLowerHalfAndTheLawOfY) {
  // This law is valid, so in the loop the level alone can cause the refusal. Both ends of (0, 0.5)
  // are excluded.
  const predictive_mixture law = normal_law({0}, {0});
  for (const double a : {0.0, 0.5, -0.1, 0.7, std::nan("")}) {
    EXPECT_THROW((void)tail_risk_of(law, a), std::invalid_argument) << a;
  }
  EXPECT_THROW((void)tail_risk_of({predictive_family::log_chi_square, {}, {0}, {1}}, 0.05),
               std::invalid_argument);
  // Two means with one h do not describe the same number of components.
  EXPECT_THROW((void)tail_risk_of(normal_law({0, 1}, {0}), 0.05), std::invalid_argument);
}

TEST(RiskMeasures, LevelsParsedAndChecked) {
  EXPECT_EQ(parse_risk_levels("0.01,0.05", "--risk-levels"), (std::vector<double>{0.01, 0.05}));
  EXPECT_EQ(parse_risk_levels(" 0.025 ", "--risk-levels"), (std::vector<double>{0.025}));
  // The word none gives an empty list, whereas an empty text is refused in the table below.
  EXPECT_TRUE(parse_risk_levels("none", "--risk-levels").empty());
  // Each message is a fragment to be found in the refusal. Levels must strictly increase, so a
  // repeated 0.01 is refused like a falling pair, and text that does not parse must name the
  // option.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {{"0.05,0.01", "increasing"}, {"0.01,0.01", "increasing"}, {"0.5", "(0, 0.5)"},
                 {"0", "(0, 0.5)"},           {"0.01,x", "--risk-levels"}, {"", "--risk-levels"}};
  for (const auto& c : refused) {
    try {
      (void)parse_risk_levels(c.text, "--risk-levels");
      // This records the failure without stopping, so the remaining texts are still tried.
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(risk_level_text(0.01), "0.01");
}

}  // namespace
}  // namespace svmh
