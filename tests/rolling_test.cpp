// Rolling forecasts: which origins, each origin's own fit and seed, the same
// bits alone and among others on any number of threads, and the table.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <svmh/chain_outputs.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/rolling.h>
#include <svmh/sampler.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>
#include "roll_support.h"
#include "test_support.h"

using namespace svmh;

namespace {

fit_request short_fit() {
  return short_roll_fit(600, 100, 5, 7);
}

roll_request request(arma::uword t0, arma::uword step, arma::uword window, int32_t horizon) {
  roll_request r;
  r.first_origin = t0;
  r.step = step;
  r.window = window;
  r.horizon = horizon;
  return r;
}

bool same_scores(const origin_result& a, const origin_result& b) {
  if (a.origin != b.origin || a.seed != b.seed || a.days.size() != b.days.size()) {
    return false;
  }
  for (std::size_t j = 0; j < a.days.size(); ++j) {
    const day_score& x = a.days[j];
    const day_score& y = b.days[j];
    if (bits_of(x.log_score) != bits_of(y.log_score) || bits_of(x.crps) != bits_of(y.crps) ||
        bits_of(x.pit) != bits_of(y.pit) || bits_of(x.covered) != bits_of(y.covered)) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(RollOrigins, StepWindowLastOriginAndShares) {
  struct origins_case {
    roll_request r;
    arma::uword T;
    std::vector<arma::uword> origins;
  };
  roll_request capped = request(5, 3, 0, 1);
  capped.last_origin = 11;
  roll_request share = request(2, 2, 0, 1);
  share.share_index = 1;
  share.share_count = 3;
  // Shares go by the origins' ranks, not their day numbers: every origin here
  // is an even day, but the first of two shares holds every other one.
  roll_request halves = request(2, 2, 0, 1);
  halves.share_count = 2;
  const origins_case cases[] = {
      {request(5, 1, 0, 1), 8, {5, 6, 7}},            // the last origin has a day after it
      {request(5, 3, 5, 2), 20, {5, 8, 11, 14, 17}},  // a window as long as the first origin
      {capped, 20, {5, 8, 11}},
      {request(7, 1, 0, 1), 8, {7}},
      {share, 12, {4, 10}},  // origins 2,4,6,8,10: shares 0: 2,8; 1: 4,10; 2: 6
      {halves, 12, {2, 6, 10}},
  };
  for (const origins_case& c : cases) {
    EXPECT_EQ(roll_origins(c.r, c.T), c.origins) << c.r.first_origin << " step " << c.r.step;
  }
}

TEST(RollOrigins, SharesTogetherAreTheWholeRun) {
  roll_request r = request(3, 2, 0, 1);
  const std::vector<arma::uword> all = roll_origins(r, 40);
  std::vector<arma::uword> joined;
  r.share_count = 4;
  for (int32_t i = 0; i < 4; ++i) {
    r.share_index = i;
    for (const arma::uword t : roll_origins(r, 40)) {
      joined.push_back(t);
    }
  }
  std::sort(joined.begin(), joined.end());
  EXPECT_EQ(joined, all);
}

TEST(RollOrigins, Refusals) {
  roll_request late_end = request(10, 1, 0, 1);
  late_end.last_origin = 9;
  roll_request bad_share = request(2, 1, 0, 1);
  bad_share.share_index = 2;
  bad_share.share_count = 2;
  const std::pair<roll_request, const char*> cases[] = {
      {request(0, 1, 0, 1), "must lie in 1..19"},
      {request(20, 1, 0, 1), "must lie in 1..19"},
      {request(5, 0, 0, 1), "step"},
      {request(5, 1, 0, 0), "horizon"},
      {request(5, 1, 6, 1), "window of 6 days is longer"},
      {late_end, "lies before the first"},
      {bad_share, "shares are numbered 0..1"},
  };
  for (const auto& [r, words] : cases) {
    try {
      (void)roll_origins(r, 20);
      ADD_FAILURE() << "accepted: " << words;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
  }
}

TEST(RollOrigins, OriginsByNumberOrDate) {
  const std::vector<std::string> dates = {"2020-01-01", "2020-01-02", "2020-01-03"};
  EXPECT_EQ(origin_named("2", dates, "--roll-from"), 2u);
  EXPECT_EQ(origin_named("2020-01-03", dates, "--roll-from"), 3u);
  EXPECT_EQ(origin_named(" 5 ", {}, "--roll-from"), 5u);
  for (const char* bad : {"0", "-3", "x", ""}) {
    EXPECT_THROW((void)origin_named(bad, dates, "--roll-from"), std::invalid_argument) << bad;
  }
  // A date between the series' days: the first day on or after it, or for
  // the last origin the last on or before it; beyond the ends, refused.
  const std::vector<std::string> days = {"2020-01-03", "2020-01-06", "2020-01-07T12:00"};
  EXPECT_EQ(origin_named("2020-01-04", days, "--roll-from"), 2u);
  EXPECT_EQ(origin_named("2020-01-04", days, "--roll-to", true), 1u);
  EXPECT_EQ(origin_named("2020-01-07", days, "--roll-from"), 3u);
  EXPECT_EQ(origin_named("2020-01-07", days, "--roll-to", true), 2u);
  const std::vector<std::string> years = {"1991.5", "1991.75", "1992"};
  EXPECT_EQ(origin_named("1991.6", years, "'from'"), 2u);
  EXPECT_EQ(origin_named("1991.6", years, "'to'", true), 1u);
  const struct {
    std::string text;
    bool last;
    const char* words;
  } beyond[] = {{"2020-01-08", false,
                 "--roll-from is 2020-01-08, but the series' days run 2020-01-03 .. "
                 "2020-01-07T12:00"},
                {"2020-01-02", true, "but the series' days run 2020-01-03 .. "},
                {"1991.6", false, "takes a day's number (from 1) or a date, not '1991.6'"}};
  for (const auto& c : beyond) {
    try {
      (void)origin_named(c.text, days, "--roll-from", c.last);
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

// The one limit of a roll's days for every front end: whole, from the
// least, to the shared table's most.
TEST(RollOrigins, DaysAreWholeFromTheLeastToTheSharedMost) {
  EXPECT_FALSE(check_roll_days("'step'", 1, 1));
  EXPECT_FALSE(check_roll_days("window", 0, 0));
  EXPECT_FALSE(check_roll_days("--horizon", 1e8, 1));
  const struct {
    double v;
    int least;
    const char* message;
  } cases[] = {{0, 1, "'step' is 0, but must be a whole number from 1 to 100000000"},
               {-1, 0, "'step' is -1, but must be a whole number from 0 to 100000000"},
               {1e8 + 1, 1, "'step' is 100000001, but must be a whole number from 1 to 100000000"},
               {2.5, 1, "'step' is 2.5, but must be"},
               {std::nan(""), 1, "'step' is nan, but must be"}};
  for (const auto& c : cases) {
    const auto p = check_roll_days("'step'", c.v, c.least);
    ASSERT_TRUE(p) << c.v;
    EXPECT_EQ(p->id, std::string("svmh:badArgument"));
    EXPECT_EQ(p->message.rfind(c.message, 0), 0u) << p->message;
  }
}

TEST(RollSeeds, EachOriginItsOwnInTheRange) {
  std::vector<int32_t> seen;
  for (const int32_t seed : {1, -5, 2147483647}) {
    for (arma::uword t = 1; t <= 50; ++t) {
      const int32_t s = origin_seed(seed, t, 64);
      EXPECT_GE(s, 1);
      EXPECT_TRUE(chain_seeds_fit(s, 64));
      seen.push_back(s);
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(origin_seed(1, 7, 1), origin_seed(1, 7, 1));
}

// The model on y: an origin's fit is the run on the log squares of its own
// window, mu_init from them, seeded by the origin; its forecast's stream is
// the default of that seed; the realised value is the next return less the
// window's mean.
TEST(RollFit, AnOriginIsTheFitOfItsWindow) {
  const arma::vec r = lcg_returns(120, 11u);
  const roll_series s{r, false, {}};
  const fit_request fit = short_fit();
  const roll_request req = request(90, 1, 60, 2);
  const origin_result got = score_origin(s, fit, req, 100);

  const arma::vec window = r.subvec(40, 99);  // days 41..100
  const arma::vec y = log_squared_returns(window);
  sampler_settings settings = fit.settings;
  settings.mu_init = mu_init_from_series(y, settings.k);
  run_controls controls = fit.controls;
  controls.seed = origin_seed(fit.controls.seed, 100, 1);
  const sampler_result run = run_sampler(y, settings, controls, {});
  const arma::vec last_h = run.path_draws.col(run.path_draws.n_cols - 1);
  const forecast_draws f =
      draw_forecasts(run.param_draws, last_h, 2, settings.k, default_forecast_seed(controls.seed));
  ASSERT_EQ(got.days.size(), 2u);
  EXPECT_EQ(got.seed, controls.seed);
  for (arma::uword j = 0; j < 2; ++j) {
    predictive_mixture law;
    law.family = predictive_family::chi_return;
    law.h = f.h.col(j);
    law.shape = arma::vec(law.h.n_elem, arma::fill::value(settings.k));
    const day_score want = score_day(law, r(100 + j) - arma::mean(window));
    EXPECT_EQ(bits_of(got.days[j].log_score), bits_of(want.log_score)) << j;
    EXPECT_EQ(bits_of(got.days[j].crps), bits_of(want.crps)) << j;
    EXPECT_EQ(bits_of(got.days[j].pit), bits_of(want.pit)) << j;
  }
}

// A model on the returns: the window's design, mu_init from its log
// squares; each draw's law of the next day is a unit-variance t with that
// draw's nu around its beta_0 (the constant mean), and the realised value is
// the return itself.
TEST(RollFit, AnOriginOfAModelOnTheReturnsIsTheFitOfItsWindow) {
  const arma::vec r = lcg_returns(80, 17u) + 0.3;
  fit_request fit = short_fit();
  fit.kernel = chain_kernel::block;
  model_spec choice;
  choice.on_returns = true;
  choice.tails = return_errors::student_t;
  choice.mean = return_mean::constant;
  fit.model = choice;
  const origin_result got = score_origin({r, false, {}}, fit, request(60, 1, 0, 1), 70);

  const returns_design design = make_returns_design(r.subvec(0, 69), choice);
  sampler_settings settings = fit.settings;
  settings.mu_init = mu_init_from_series(log_squared_returns(design.returns), settings.k);
  run_controls controls = fit.controls;
  controls.seed = origin_seed(fit.controls.seed, 70, 1);
  const sampler_result run =
      run_returns_sampler(design.returns, design.model, settings, controls, {});
  const forecast_draws f = draw_returns_forecasts(
      run.param_draws, run.path_draws.col(run.path_draws.n_cols - 1), 1,
      forecast_model_of(design, choice), default_forecast_seed(controls.seed));
  predictive_mixture law;
  law.family = predictive_family::student_t;
  law.h = f.h.col(0);
  law.shape = run.param_draws.col(3);  // phi, mu, sigma, nu, beta_0
  law.mean = run.param_draws.col(4);
  const day_score want = score_day(law, r(70));
  ASSERT_EQ(got.days.size(), 1u);
  EXPECT_EQ(bits_of(got.days[0].log_score), bits_of(want.log_score));
  EXPECT_EQ(bits_of(got.days[0].crps), bits_of(want.crps));
  EXPECT_EQ(bits_of(got.days[0].pit), bits_of(want.pit));
}

// Every kind of fit: an origin alone gives the bits it gives in a run of
// many on several threads; the last origin scores only the days the series has.
TEST(RollRun, AnOriginAloneIsItsBitsInTheRunOnAnyThreads) {
  const arma::vec r = lcg_returns(90, 5u);
  arma::vec with_gap = r;
  with_gap(65) = arma::datum::nan;
  fit_request returns_fit = short_fit();
  returns_fit.kernel = chain_kernel::block;
  returns_fit.chains = 2;
  model_spec t_mean;
  t_mean.on_returns = true;
  t_mean.tails = return_errors::student_t;
  t_mean.mean = return_mean::ar1;
  returns_fit.model = t_mean;
  fit_request leverage_fit = returns_fit;
  leverage_fit.model.tails = return_errors::normal;
  leverage_fit.model.leverage = true;
  leverage_fit.model.mean = return_mean::constant;
  struct kind {
    const char* name;
    roll_series s;
    fit_request fit;
  };
  const kind kinds[] = {
      {"y given", {lcg_series(90, 3u), true, {}}, short_fit()},
      {"returns, model on y", {r, false, {}}, short_fit()},
      {"t errors, AR(1) mean, a missing day", {with_gap, false, {}}, returns_fit},
      {"leverage, constant mean", {r, false, {}}, leverage_fit},
  };
  roll_request req = request(70, 6, 0, 3);
  for (const kind& k : kinds) {
    const std::vector<origin_result> one = run_roll(k.s, k.fit, req, 1);
    const std::vector<origin_result> four = run_roll(k.s, k.fit, req, 4);
    ASSERT_EQ(one.size(), 4u) << k.name;              // 70, 76, 82, 88
    EXPECT_EQ(one.back().days.size(), 2u) << k.name;  // days 89 and 90 of 90
    for (std::size_t i = 0; i < one.size(); ++i) {
      EXPECT_TRUE(same_scores(one[i], four[i])) << k.name << " origin " << one[i].origin;
      EXPECT_TRUE(same_scores(one[i], score_origin(k.s, k.fit, req, one[i].origin))) << k.name;
      for (const day_score& d : one[i].days) {
        EXPECT_TRUE(std::isfinite(d.log_score) && d.crps > 0 && d.pit > 0 && d.pit < 1) << k.name;
      }
    }
  }
}

TEST(RollRun, AFailedOriginNamesItselfAndAStopEndsTheRun) {
  arma::vec r = lcg_returns(60, 9u);
  r(44) = arma::datum::nan;  // the model on y takes no missing day
  const roll_series s{r, false, {}};
  try {
    (void)run_roll(s, short_fit(), request(40, 1, 0, 1), 3);
    ADD_FAILURE() << "a window with a missing day was fitted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()).rfind("origin 45: ", 0), 0u) << e.what();
  }
  // Origins long enough that the first ask (after 50 ms) comes while they run.
  const roll_series fine{lcg_returns(60, 9u), false, {}};
  fit_request slow = short_fit();
  slow.controls.n_iter = 200000;
  EXPECT_THROW((void)run_roll(fine, slow, request(40, 1, 0, 1), 2, {}, [] { return true; }),
               chains_stopped);
  // An origin stopped alone throws too, rather than scoring draws part made.
  EXPECT_THROW((void)score_origin(fine, slow, request(40, 1, 0, 1), 45, [] { return true; }),
               chains_stopped);
}

TEST(RollTable, RowsDatesAndProgress) {
  origin_result a;
  a.origin = 2;
  a.days = {{-1.5, 0.25, 0.5, 1}, {-2, 0.75, 0.99, 0}};
  origin_result b;
  b.origin = 3;
  b.days = {{arma::datum::nan, arma::datum::nan, arma::datum::nan, arma::datum::nan}};
  EXPECT_EQ(roll_table_csv({a, b}, {}),
            "origin,step,log_score,crps,pit,covered\n"
            "2,1,-1.5,0.25,0.5,1\n2,2,-2,0.75,0.99,0\n3,1,nan,nan,nan,nan\n");
  const std::vector<std::string> dates = {"d1", "d2", "d3", "a,b"};
  EXPECT_EQ(roll_table_csv({b}, dates),
            "origin,step,log_score,crps,pit,covered,date\n3,1,nan,nan,nan,nan,\"a,b\"\n");
  EXPECT_EQ(roll_progress_text(0, 10, 0), "origins done 0/10");
  EXPECT_EQ(roll_progress_text(5, 10, 20), "origins done 5/10, about 20 s left");
  EXPECT_EQ(roll_progress_text(1, 11, 30), "origins done 1/11, about 5 min left");
  EXPECT_EQ(roll_progress_text(10, 10, 30), "origins done 10/10");
}
