// The coverage tests of a value at risk and the expected shortfall's Z2
// against hand-computed values, and on returns simulated from a known
// stochastic volatility path whose predictive laws are known.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <svmh/predictive_scores.h>
#include <svmh/risk_backtests.h>
#include <svmh/risk_measures.h>

namespace svmh {
namespace {

// Days whose hits are `hits` (1: the return -2 below a VaR of -1), ES -2.
std::vector<risk_day> days_of(const std::vector<int>& hits) {
  std::vector<risk_day> days;
  for (const int h : hits) {
    days.push_back({h == 1 ? -2.0 : 0.5, -1, -2, 0.5});
  }
  return days;
}

TEST(RiskBacktests, LikelihoodRatiosOfAClusteredSequence) {
  // x = 3 hits in n = 10; transitions n00 = 5, n01 = 1, n10 = 1, n11 = 2.
  const risk_backtest b = backtest_risk(days_of({0, 0, 1, 1, 1, 0, 0, 0, 0, 0}), 0.1);
  const double kupiec =
      -2 * (3 * std::log(0.1) + 7 * std::log(0.9) - 3 * std::log(0.3) - 7 * std::log(0.7));
  const double pooled = 3 * std::log(1.0 / 3) + 6 * std::log(2.0 / 3);
  const double markov =
      5 * std::log(5.0 / 6) + std::log(1.0 / 6) + std::log(1.0 / 3) + 2 * std::log(2.0 / 3);
  EXPECT_EQ(b.days, 10u);
  EXPECT_EQ(b.hits, 3u);
  EXPECT_DOUBLE_EQ(b.hit_rate, 0.3);
  EXPECT_NEAR(b.kupiec_lr, kupiec, 1e-13);
  EXPECT_NEAR(b.kupiec_p, std::erfc(std::sqrt(kupiec / 2)), 1e-15);
  EXPECT_NEAR(b.independence_lr, -2 * (pooled - markov), 1e-13);
  EXPECT_NEAR(b.conditional_lr, kupiec - 2 * (pooled - markov), 1e-13);
  EXPECT_NEAR(b.conditional_p, std::exp(-(kupiec - 2 * (pooled - markov)) / 2), 1e-15);
  // Pinned: 3.07327173607597 (Kupiec), 2.2314355131420971 (independence).
  EXPECT_NEAR(b.kupiec_lr, 3.07327173607597, 1e-13);
  EXPECT_NEAR(b.independence_lr, 2.2314355131420971, 1e-13);
}

TEST(RiskBacktests, DegenerateCountsTakeZeroLogZeroAsZero) {
  const struct {
    std::vector<int> hits;
    double kupiec;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, -2 * 8 * std::log(0.95)},  // no hit
      {{1, 1, 1, 1}, -2 * 4 * std::log(0.05)},              // every day a hit
      {{1}, -2 * std::log(0.05)},                           // one day: no transition
  };
  for (const auto& c : cases) {
    const risk_backtest b = backtest_risk(days_of(c.hits), 0.05);
    EXPECT_NEAR(b.kupiec_lr, c.kupiec, 1e-13) << c.hits.size();
    EXPECT_EQ(b.independence_lr, 0) << c.hits.size();
    EXPECT_EQ(b.independence_p, 1) << c.hits.size();
    EXPECT_NEAR(b.conditional_lr, c.kupiec, 1e-13) << c.hits.size();
  }
  const risk_backtest none = backtest_risk({{NAN, -1, -2, 0.5}}, 0.05);
  EXPECT_EQ(none.days, 0u);
  EXPECT_TRUE(std::isnan(none.hit_rate) && std::isnan(none.kupiec_p) && std::isnan(none.z2));
}

TEST(RiskBacktests, Z2IsZeroWhenTheTailMatchesTheShortfall) {
  // 100 days at a = 0.05, 5 of them hits, each exactly at its own ES:
  // sum r I / (a ES) = 5 / 0.05 = 100 days.
  std::vector<risk_day> days;
  for (int t = 0; t < 100; ++t) {
    const double var = -1 - 0.01 * t;
    const double es = 1.3 * var;
    days.push_back({t % 20 == 7 ? es : 0.2, var, es, 0.4});
  }
  const risk_backtest b = backtest_risk(days, 0.05);
  EXPECT_EQ(b.hits, 5u);
  EXPECT_NEAR(b.z2, 0, 1e-15);
  EXPECT_NEAR(b.z2_p, 0.5, 1e-14);
  EXPECT_EQ(b.kupiec_lr, 0);
  // Hits further out than their shortfall: the risk under-stated.
  days[7].realised *= 2;
  EXPECT_LT(backtest_risk(days, 0.05).z2, -0.1);
}

// A 64-bit generator and Box-Muller normals, the same on every library.
struct stream {
  uint64_t state;
  double uniform() {
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
  }
  double normal() {
    return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
  }
};

struct simulated_tests {
  risk_backtest one, five;
};

// An SV path h_t = phi h_{t-1} + sigma eta_t; each day's predictive law is
// the mixture over 16 draws of h_t given h_{t-1}, and the day's return is
// drawn from that mixture (one draw at random, then its normal). The laws
// the VaR and ES come from have their volatility times `vol_factor`.
simulated_tests simulate(double vol_factor, int days) {
  stream s{20270106};
  const double phi = 0.97, sigma = 0.25, mean = 0.02;
  double h = 0;
  std::vector<risk_day> one, five;
  predictive_mixture law{
      predictive_family::normal, arma::vec(16, arma::fill::value(mean)), arma::vec(16), {}};
  for (int t = 0; t < days; ++t) {
    arma::vec true_h(16);
    for (arma::uword i = 0; i < 16; ++i) {
      true_h(i) = phi * h + sigma * s.normal();
    }
    h = true_h(static_cast<arma::uword>(s.uniform() * 16));
    const double r = mean + std::exp(h / 2) * s.normal();
    law.h = true_h + 2 * std::log(vol_factor);
    const std::vector<tail_risk> risk = tail_risks_of(law, {0.01, 0.05});
    one.push_back({r, risk[0].value_at_risk, risk[0].expected_shortfall, risk[0].tail_sd});
    five.push_back({r, risk[1].value_at_risk, risk[1].expected_shortfall, risk[1].tail_sd});
  }
  return {backtest_risk(one, 0.01), backtest_risk(five, 0.05)};
}

TEST(RiskBacktests, TheTrueLawPassesAndAVolatilityTooLowFails) {
  const int days = 4000;
  const simulated_tests truth = simulate(1, days);
  for (const risk_backtest& b : {truth.one, truth.five}) {
    EXPECT_GT(b.kupiec_p, 0.05) << b.level << " hits " << b.hits;
    EXPECT_GT(b.conditional_p, 0.01) << b.level;
    EXPECT_GT(b.z2_p, 0.01) << b.level << " z2 " << b.z2;
  }
  const simulated_tests low = simulate(0.8, days);
  for (const risk_backtest& b : {low.one, low.five}) {
    EXPECT_LT(b.kupiec_p, 1e-3) << b.level << " hits " << b.hits;
    EXPECT_LT(b.z2, 0) << b.level;
    EXPECT_LT(b.z2_p, 1e-3) << b.level;
  }
  std::printf("true law: 1%% hits %zu p %.3g z2 %.3g p %.3g; 5%% hits %zu p %.3g z2 %.3g p %.3g\n",
              truth.one.hits, truth.one.kupiec_p, truth.one.z2, truth.one.z2_p, truth.five.hits,
              truth.five.kupiec_p, truth.five.z2, truth.five.z2_p);
  std::printf(
      "vol 20%% low: 1%% hits %zu p %.3g z2 %.3g p %.3g; 5%% hits %zu p %.3g z2 %.3g p %.3g\n",
      low.one.hits, low.one.kupiec_p, low.one.z2, low.one.z2_p, low.five.hits, low.five.kupiec_p,
      low.five.z2, low.five.z2_p);
}

}  // namespace
}  // namespace svmh
