// Rolling forecasts judged on series simulated from the model on the returns,
// r_t = exp(h_t/2) e_t with h an AR(1) like that of daily returns in percent
// (phi 0.97, sigma 0.2, mu 0): under t(4) shocks the model with t errors
// forecasts better than the one with normal errors, by a margin the
// Diebold-Mariano statistic finds; under normal shocks the two cannot be told
// apart; and the PIT values of the model that made the series are uniform.
//
// Each origin is a short fit (block kernel, 1000 iterations, 350 draws) on a
// moving window of 500 days scored a day ahead, origins a day apart. The
// series, the run seeds and so every figure below are fixed; the assertions
// are the claims, with their margins, not the figures, which are written
// down here so that a change that moves them is noticed (the test prints
// them).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <svmh/returns_design.h>
#include <svmh/rolling.h>
#include <svmh/score_comparison.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>

#include "model_simulation.h"

#include "roll_support.h"
using namespace svmh;

namespace {

constexpr int threads = 8;  // the figures are the same on any number
constexpr arma::uword window = 500;

// T returns from the model with h_0 from its stationary law; nu = 0 gives
// normal shocks, else unit-variance t(nu) shocks (each day's scale
// inverse-gamma(nu/2, (nu-2)/2) times a normal).
arma::vec simulated_returns(arma::uword T, double nu, uint32_t seed) {
  const model_parameters daily{0.97, 0.0, 0.2 * 0.2};
  stream rng(seed);
  returns_model model;
  model.errors = nu > 0 ? return_errors::student_t : return_errors::normal;
  returns_parameters p;
  p.nu = nu;
  p.scales = arma::vec(T, arma::fill::ones);
  draw_scales_from_prior(model, p, rng);
  return simulate_path_and_returns(static_cast<int32_t>(T), daily, model, p, {}, rng).r;
}

// The roll of one model over every origin from the first full window to the
// day before the last, through the library's table and its reader, as the
// tool writes and the comparison reads it.
roll_scores rolled(const arma::vec& r, return_errors tails, int32_t seed) {
  roll_series series;
  series.values = r;
  fit_request fit = short_roll_fit(1000, 300, 2, seed, chain_kernel::block);
  model_spec choice;
  choice.on_returns = true;
  choice.tails = tails;
  fit.model = choice;
  roll_request request;
  request.first_origin = window;
  request.window = window;
  request.step = 1;
  request.horizon = 1;
  const std::vector<origin_result> results = run_roll(series, fit, request, threads);
  return parse_roll_table(roll_table_csv(results, {}), tails_name(tails));
}

// Both models rolled on one series, t against normal.
struct contest {
  roll_scores normal, t;
  double normal_sum = 0, t_sum = 0;
  score_difference t_over_normal;
  uniformity_test normal_pit, t_pit;
};

contest rolled_both(const arma::vec& r, int32_t seed) {
  contest c;
  c.normal = rolled(r, return_errors::normal, seed);
  c.t = rolled(r, return_errors::student_t, seed);
  c.normal_sum = summarize_scores(c.normal).at(0).log_score_sum;
  c.t_sum = summarize_scores(c.t).at(0).log_score_sum;
  const std::vector<score_difference> d = compare_log_scores(c.normal, c.t, 1);
  EXPECT_EQ(d.size(), 1u);
  c.t_over_normal = d.at(0);
  c.normal_pit = pit_uniformity(c.normal.pit);
  c.t_pit = pit_uniformity(c.t.pit);
  std::printf(
      "log score sums: normal %.17g, t %.17g; t - normal %.17g (se %.17g), DM %.17g, p %.17g; "
      "PIT uniformity p: normal %.17g, t %.17g\n",
      c.normal_sum, c.t_sum, c.t_over_normal.sum, c.t_over_normal.sum_se, c.t_over_normal.statistic,
      c.t_over_normal.p_value, c.normal_pit.p_value, c.t_pit.p_value);
  return c;
}

// 3000 origins, which the statistic needs to be significant: a day's gain of
// the t errors is about 0.015 in log score against a standard deviation of
// about 0.2. On five other series of this size the statistic was 4.1 to 5.8;
// on thirteen series of 1000 origins it was 1.3 to 4.3, positive always
// but significant in eight of them only.
// Seen: sums normal -4135.2863689349924, t -4084.760566997923; t - normal
// 50.525801937069417 (se 13.044858041306627), DM 3.8732350921013587, p
// 0.00010740013604369277; PIT uniformity p 0.65412798544886619 (t),
// 0.18990573007780201 (normal).
TEST(RollingValidation, TErrorsForecastBetterOnStudentTShocks) {
  const arma::uword origins = 3000;
  const arma::vec r = simulated_returns(window + origins, 4, 4001);
  const contest c = rolled_both(r, 41);
  ASSERT_EQ(c.t_over_normal.origins, origins);
  EXPECT_GT(c.t_sum, c.normal_sum);
  EXPECT_GT(c.t_over_normal.sum, 0);
  EXPECT_GT(c.t_over_normal.statistic, 0);
  EXPECT_LT(c.t_over_normal.p_value, 0.05);
  EXPECT_EQ(c.t_over_normal.hac_lags, 0);  // forecasts a day ahead do not overlap
  EXPECT_EQ(c.t_pit.n, origins);
  EXPECT_GT(c.t_pit.p_value, 0.01);
}

// Three series of 1000 origins. On normal shocks the t errors' nu is large
// and their forecasts nearly the normal ones: the difference was significant
// at 5% in one of five other series of this size (the t errors' small loss
// adds up as the origins grow), so two of three must find none.
// Seen (series 5001, 5002, 5003): sums normal -1365.776375736426,
// -1463.3813974954508, -1321.2033000061499; t -1366.2205509864223,
// -1465.059243355769, -1321.7213720571283; DM -0.22669087163364743,
// -1.0522878705210488, -0.31412849160664297; p 0.8206641257331001,
// 0.29266749495884264, 0.7534234508121076; PIT uniformity p of the normal
// errors 0.72690676642246799, 0.23936152310931277, 0.38212329024297831.
TEST(RollingValidation, NormalAndTErrorsAreNotToldApartOnNormalShocks) {
  const arma::uword origins = 1000;
  int not_significant = 0;
  for (const uint32_t seed : {5001u, 5002u, 5003u}) {
    SCOPED_TRACE("series seed " + std::to_string(seed));
    const arma::vec r = simulated_returns(window + origins, 0, seed);
    const contest c = rolled_both(r, static_cast<int32_t>(seed % 1000));
    ASSERT_EQ(c.t_over_normal.origins, origins);
    not_significant += c.t_over_normal.p_value >= 0.05 ? 1 : 0;
    EXPECT_EQ(c.normal_pit.n, origins);
    EXPECT_GT(c.normal_pit.p_value, 0.01);
  }
  EXPECT_GE(not_significant, 2);
}

}  // namespace
