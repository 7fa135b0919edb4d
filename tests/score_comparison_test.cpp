// Rolling forecasts' scores compared: the differences of the log scores with
// their long-run variance worked out by hand on a small fixture, the
// Kolmogorov law against its published quantiles and against values to 20
// digits, the reader's refusals, and the comparison table pinned whole.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/comparison_text.h>
#include <svmh/rolling.h>
#include <svmh/score_comparison.h>

using namespace svmh;

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();

// A table of log scores alone (the other scores 0), a row an origin and step.
roll_scores log_scores(const std::vector<arma::uword>& origin, const std::vector<int32_t>& step,
                       const std::vector<double>& log_score) {
  roll_scores s;
  s.origin = origin;
  s.step = step;
  s.log_score = log_score;
  s.crps = s.pit = s.covered = std::vector<double>(origin.size(), 0.0);
  return s;
}

// Model a's log scores and b = a + d, the differences d given by origin.
// Steps 1 and 2 on origins 1..7 (origin step 1); b has no score at origin 4,
// step 2.
struct two_models {
  roll_scores a, b;
};

two_models fixture() {
  const std::vector<double> d1 = {0.5, -0.25, 1, 0.25, 0.75, -0.5, 0.5};
  const std::vector<double> d2 = {1, 0.5, -0.5, 0, 0.25, 1.5, 0.75};
  std::vector<arma::uword> origin;
  std::vector<int32_t> step;
  std::vector<double> a, b;
  for (arma::uword o = 1; o <= 7; ++o) {
    for (int32_t j = 1; j <= 2; ++j) {
      origin.push_back(o);
      step.push_back(j);
      const double score = -1.25 - 0.25 * static_cast<double>(o) - 0.5 * j;
      a.push_back(score);
      const double d = (j == 1 ? d1 : d2)[o - 1];
      b.push_back(o == 4 && j == 2 ? nan_value : score + d);
    }
  }
  return {log_scores(origin, step, a), log_scores(origin, step, b)};
}

std::string refusal_of(const std::string& text) {
  try {
    (void)parse_roll_table(text, "roll.csv");
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no refusal";
}

}  // namespace

// Step 1 (no lag): d = 1/2 -1/4 1 1/4 3/4 -1/2 1/2, n = 7, mean 9/28,
// gamma_0 = 12/49. Step 2 (one lag, weight 1/2): origin 4 left out, n = 6,
// mean 7/12, gamma_0 = 7/18; gamma_1 pairs origins 1-2, 2-3, 5-6 and 6-7 but
// not 3-5, which are two days apart: gamma_1 = -7/432 (taking 3 and 5 for
// neighbours would give +19/432), lrv = gamma_0 + gamma_1 = 161/432.
// The p-values to 17 digits from erfc at 40 digits.
TEST(ScoreComparison, DifferencesAndTheirLongRunVarianceAreTheHandWorkedOnes) {
  const two_models m = fixture();
  const std::vector<score_difference> r = compare_log_scores(m.a, m.b, 1);
  ASSERT_EQ(r.size(), 2u);
  struct expected {
    int32_t step;
    std::size_t origins;
    double sum, mean, lrv, p_value;
    int32_t lags;
  };
  const expected cases[] = {
      {1, 7, 9.0 / 4, 9.0 / 28, 12.0 / 49, 0.085711671755298746, 0},
      {2, 6, 7.0 / 2, 7.0 / 12, 161.0 / 432, 0.019254406332042828, 1},
  };
  for (std::size_t k = 0; k < 2; ++k) {
    const expected& e = cases[k];
    const score_difference& got = r[k];
    const double n = static_cast<double>(e.origins);
    EXPECT_EQ(got.step, e.step);
    EXPECT_EQ(got.origins, e.origins) << "step " << e.step;
    EXPECT_EQ(got.hac_lags, e.lags) << "step " << e.step;
    EXPECT_NEAR(got.sum, e.sum, 1e-15) << "step " << e.step;
    EXPECT_NEAR(got.sum_se, std::sqrt(n * e.lrv), 1e-14) << "step " << e.step;
    EXPECT_NEAR(got.statistic, e.mean / std::sqrt(e.lrv / n), 1e-14) << "step " << e.step;
    EXPECT_NEAR(got.p_value, e.p_value, 1e-15) << "step " << e.step;
  }
  // b against a is a against b with the sign turned.
  const std::vector<score_difference> back = compare_log_scores(m.b, m.a, 1);
  EXPECT_NEAR(back[1].statistic, -r[1].statistic, 1e-14);
  EXPECT_NEAR(back[1].p_value, r[1].p_value, 1e-15);
}

// L = ceil(j / origin_step) - 1: forecasts overlap when their origins are
// fewer than j days apart.
// The plots' curve: the fixture's d summed over the origins both scored
// (step 2 passes over origin 4, which b did not score; step 3 is in neither).
TEST(ScoreComparison, CumulativeDifferenceSumsTheOriginsBothScored) {
  const two_models m = fixture();
  const cumulative_difference one = cumulative_log_score_difference(m.a, m.b, 1);
  EXPECT_EQ(one.origins, (std::vector<arma::uword>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(one.sum, (std::vector<double>{0.5, 0.25, 1.25, 1.5, 2.25, 1.75, 2.25}));
  const cumulative_difference two = cumulative_log_score_difference(m.a, m.b, 2);
  EXPECT_EQ(two.origins, (std::vector<arma::uword>{1, 2, 3, 5, 6, 7}));
  EXPECT_EQ(two.sum, (std::vector<double>{1, 1.5, 1, 1.25, 2.75, 3.5}));
  EXPECT_TRUE(cumulative_log_score_difference(m.a, m.b, 3).origins.empty());
}

TEST(ScoreComparison, LagsCountTheOverlapOfTheForecastsDays) {
  struct lag_case {
    arma::uword origin_step;
    int32_t step, lags;
  };
  const lag_case cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 5, 4}, {2, 1, 0}, {2, 2, 0},
                            {2, 3, 1}, {2, 5, 2}, {5, 5, 0}, {5, 6, 1}};
  for (const lag_case& c : cases) {
    std::vector<arma::uword> origin;
    std::vector<double> a, b;
    for (arma::uword k = 0; k < 12; ++k) {
      origin.push_back(1 + k * c.origin_step);
      a.push_back(-1);
      b.push_back(-1 + 0.25 * static_cast<double>((k * 7) % 5));
    }
    const std::vector<int32_t> step(origin.size(), c.step);
    const std::vector<score_difference> r =
        compare_log_scores(log_scores(origin, step, a), log_scores(origin, step, b), c.origin_step);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hac_lags, c.lags) << "origin step " << c.origin_step << ", step " << c.step;
    // The Bartlett long-run variance, its lag l pairing the origins l origin
    // steps apart (every origin scored here, so the k-th with the (k-l)-th).
    const double n = static_cast<double>(a.size());
    double mean = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      mean += (b[k] - a[k]) / n;
    }
    double variance = 0;
    for (int32_t l = 0; l <= c.lags; ++l) {
      double gamma = 0;
      for (std::size_t k = static_cast<std::size_t>(l); k < a.size(); ++k) {
        gamma += ((b[k] - a[k]) - mean) * ((b[k - l] - a[k - l]) - mean) / n;
      }
      variance += (l == 0 ? 1.0 : 2 * (1 - l / (c.lags + 1.0))) * gamma;
    }
    EXPECT_NEAR(r[0].sum_se, std::sqrt(n * variance), 1e-12)
        << "origin step " << c.origin_step << ", step " << c.step;
  }
}

TEST(ScoreComparison, DegenerateDifferencesGiveNanNotInfinity) {
  // One shared origin; then differences that do not vary.
  const roll_scores one_a = log_scores({1, 2}, {1, 1}, {-1, -2});
  const roll_scores one_b = log_scores({2, 3}, {1, 1}, {-1.5, -2});
  const score_difference single = compare_log_scores(one_a, one_b, 1)[0];
  EXPECT_EQ(single.origins, 1u);
  EXPECT_EQ(single.sum, 0.5);
  EXPECT_TRUE(std::isnan(single.sum_se) && std::isnan(single.statistic) &&
              std::isnan(single.p_value));

  const roll_scores flat_a = log_scores({1, 2, 3}, {2, 2, 2}, {-1, -2, -3});
  const roll_scores flat_b = log_scores({1, 2, 3}, {2, 2, 2}, {-0.5, -1.5, -2.5});
  const score_difference flat = compare_log_scores(flat_a, flat_b, 1)[0];
  EXPECT_EQ(flat.sum, 1.5);
  EXPECT_EQ(flat.sum_se, 0);
  EXPECT_TRUE(std::isnan(flat.statistic) && std::isnan(flat.p_value));

  EXPECT_THROW((void)compare_log_scores(one_a, log_scores({5}, {1}, {-1}), 1),
               std::invalid_argument);
  EXPECT_THROW((void)compare_log_scores(one_a, one_b, 0), std::invalid_argument);
}

TEST(ScoreComparison, OriginStepIsTheSmallestGap) {
  EXPECT_EQ(origin_step_of(log_scores({7}, {1}, {-1})), 1u);
  EXPECT_EQ(origin_step_of(log_scores({10, 10, 15, 20, 23}, {1, 2, 1, 1, 1}, {0, 0, 0, 0, 0})), 3u);
}

// The upper tail against 20-digit values of the series (and of its
// small-lambda form: the two agree to every digit shown) and against the
// published critical values 1.2238, 1.3581, 1.6276, 1.9495 of the 10%, 5%,
// 1% and 0.1% levels, which are given to four decimals.
TEST(ScoreComparison, KolmogorovTailIsTheAsymptoticLaw) {
  const double precise[][2] = {{0.3, 0.99999069419866543337},       {0.5, 0.96394524366487509439},
                               {0.9999999, 0.26999977887222579222}, {1, 0.2699996716773545212},
                               {1.5, 0.022217962616525128721},      {3, 3.0459959489425256872e-8},
                               {6, 1.0760372320042276828e-31}};
  for (const auto& c : precise) {
    EXPECT_NEAR(kolmogorov_tail(c[0]), c[1], 2e-15 * c[1]) << "lambda " << c[0];
  }
  const double published[][2] = {{1.2238, 0.10}, {1.3581, 0.05}, {1.6276, 0.01}, {1.9495, 0.001}};
  for (const auto& c : published) {
    EXPECT_NEAR(kolmogorov_tail(c[0]), c[1], 0.002 * c[1]) << "lambda " << c[0];
  }
  EXPECT_EQ(kolmogorov_tail(0), 1);
  EXPECT_EQ(kolmogorov_tail(0.05), 1);
}

// Sorted 1/8 3/8 13/16 15/16 (the NaN left out): the largest gap is
// 13/16 - 2/4 = 5/16; lambda = (2 + 0.12 + 0.055) 5/16 = 0.6796875.
TEST(ScoreComparison, PitUniformityIsTheCorrectedKolmogorovTest) {
  const uniformity_test t = pit_uniformity({0.8125, 0.125, nan_value, 0.9375, 0.375});
  EXPECT_EQ(t.n, 4u);
  EXPECT_EQ(t.statistic, 0.3125);
  EXPECT_NEAR(t.p_value, 0.74472931186784287718, 1e-15);

  const uniformity_test none = pit_uniformity({nan_value});
  EXPECT_EQ(none.n, 0u);
  EXPECT_TRUE(std::isnan(none.statistic) && std::isnan(none.p_value));
  EXPECT_THROW((void)pit_uniformity({0.5, 1.25}), std::invalid_argument);
}

TEST(ScoreComparison, ReadsTheRollWritersTable) {
  const std::string text =
      "origin,step,log_score,crps,pit,covered,date\r\n"
      "3,1,-1.2345678901234567,0.25,0.5,1,2024-01-04\r\n"
      "3,2,NaN,NaN,NaN,NaN,\"4 \"\"Jan\"\", 2024\"\r\n"
      "4,1,-2.5e-3,1,1,0,Thu 5 Jan\r\n";
  const roll_scores s = parse_roll_table(text, "roll.csv");
  EXPECT_EQ(s.origin, (std::vector<arma::uword>{3, 3, 4}));
  EXPECT_EQ(s.step, (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(s.log_score[0], -1.2345678901234567);
  EXPECT_TRUE(std::isnan(s.log_score[1]) && std::isnan(s.covered[1]));
  EXPECT_EQ(s.log_score[2], -2.5e-3);
  EXPECT_EQ(s.covered[2], 0);
  EXPECT_EQ(s.date, (std::vector<std::string>{"2024-01-04", "4 \"Jan\", 2024", "Thu 5 Jan"}));

  const roll_scores undated =
      parse_roll_table("origin,step,log_score,crps,pit,covered\n1,1,-1,0.5,0.25,1\n", "roll.csv");
  EXPECT_EQ(undated.origin.size(), 1u);
  EXPECT_TRUE(undated.date.empty());
}

// The writer's own table reads back: the dates whatever their text, each
// score to its last digit.
TEST(ScoreComparison, RollWritersTableReadsBackExactly) {
  origin_result o;
  o.origin = 1;
  o.days = {{-1.2345678901234567, 0.25, 0.5, 1},
            {nan_value, nan_value, nan_value, nan_value},
            {-2.5e-3, 1, 1, 0},
            {-3, 2, 0, 0},
            {-4, 3, 0.75, 1},
            {-5, 4, 0.25, 0}};
  // dates[0] is the first origin's own day, which no row scores.
  const std::vector<std::string> dates = {
      "d0", "4 \"Jan\", 2024", " padded ", "\"", "a,,b \"\"", "\vform\f", "",
  };
  const roll_scores s = parse_roll_table(roll_table_csv({o}, dates), "roll.csv");
  EXPECT_EQ(s.date, std::vector<std::string>(dates.begin() + 1, dates.end()));
  EXPECT_EQ(s.step, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.log_score[0], -1.2345678901234567);
  EXPECT_TRUE(std::isnan(s.pit[1]));
  EXPECT_EQ(s.log_score[2], -2.5e-3);
}

// Rows as other CSV writers may put them: space around a field, a number in
// quotes, a quote inside a date that is not quoted (taken as it is).
TEST(ScoreComparison, ReadsRowsAsAnyCsvTable) {
  const roll_scores s = parse_roll_table(
      "origin,step,log_score,crps,pit,covered,date\n"
      " 1 , 1 ,\"-1\", 0.5 ,0.25,1 , \"Jan 4, 2024\" \n"
      "1,2,-2,0.5,0.25,0,4 \"Jan\" 2024\n",
      "roll.csv");
  EXPECT_EQ(s.origin, (std::vector<arma::uword>{1, 1}));
  EXPECT_EQ(s.step, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(s.log_score, (std::vector<double>{-1, -2}));
  EXPECT_EQ(s.crps[0], 0.5);
  EXPECT_EQ(s.date, (std::vector<std::string>{"Jan 4, 2024", "4 \"Jan\" 2024"}));
}

TEST(ScoreComparison, RefusesWhatTheRollWriterDoesNotWrite) {
  const std::string header = "origin,step,log_score,crps,pit,covered\n";
  const std::string row = "1,1,-1,0.5,0.25,1\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "roll.csv is empty"},
      {"origin,step,log_score,crps,pit\n" + row, "roll.csv line 1 is 'origin,step,log_score,"},
      {"origin, step,log_score,crps,pit,covered\n" + row, "roll.csv line 1 is"},
      {header, "roll.csv holds no forecast"},
      {header + "1,1,-1,0.5,0.25\n", "roll.csv line 2 has 5 fields, but the header has 6"},
      {header + row + "1,2,-1,0.5,0.25,1,x\n",
       "roll.csv line 3 has 7 fields, but the header has 6"},
      {header + row + "\n" + row, "roll.csv line 3 is blank"},
      {header + "1,2,-1,0.5,0.25,1\n" + row,
       "roll.csv line 3 has origin 1 step 1 after origin 1 step 2"},
      {header + "2,1,-1,0.5,0.25,1\n" + row,
       "roll.csv line 3 has origin 1 step 1 after origin 2 step 1"},
      {header + row + row, "roll.csv line 3 has origin 1 step 1 after origin 1 step 1"},
      {header + "0,1,-1,0.5,0.25,1\n", "roll.csv line 2 column origin '0' is not a positive"},
      {header + "1.5,1,-1,0.5,0.25,1\n", "roll.csv line 2 column origin '1.5' is not"},
      {header + "1,-1,-1,0.5,0.25,1\n", "roll.csv line 2 column step '-1' is not"},
      {header + "1,1,-1x,0.5,0.25,1\n", "roll.csv line 2 column log_score '-1x' is not a number"},
      {header + "1,1,-1,,0.25,1\n", "roll.csv line 2 column crps is empty"},
      {header + "1,1,-1,0.5,1.25,1\n", "roll.csv line 2 column pit is 1.25"},
      {header + "1,1,-1,0.5,0.25,0.5\n", "roll.csv line 2 column covered is 0.5"},
      {header + "1,1,NaN,0.5,0.25,1\n", "roll.csv line 2 has some scores NaN and some not"},
      // Quotes as in every CSV table the project reads.
      {"origin,step,log_score,crps,pit,covered,date\n1,1,-1,0.5,0.25,1,\"2024\n",
       "roll.csv line 2 field 7 opens a double quote that is never closed"},
      {"origin,step,log_score,crps,pit,covered,date\n1,1,-1,0.5,0.25,1,\"Jan 4\" 2024\n",
       "roll.csv line 2 field 7 has text after its closing double quote"},
      {header + "1,1,-1,0.5,0.25,\"1,0\"\n", "roll.csv line 2 column covered '1,0' is not"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal_of(c.text);
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// Two models on origins 1..4, steps 1 and 2, the day 6 missing for both
// (origin 4, step 2). b - a: step 1 1/2 1/4 -1/4 1/2 (mean 1/4, gamma_0 =
// 3/32); step 2 1/4 1/2 -1/2, one lag pairing 1-2 and 2-3 (mean 1/12, gamma_0
// = 13/72, gamma_1 = -25/432, lrv = 53/432). The standard errors, statistics
// and p-values written agree with their values at 40 digits to a few units
// in the last place.
// The comparison's refusal of models a and b, "" when it takes them.
std::string refusal_of(const std::vector<roll_scores>& models) {
  try {
    static_cast<void>(comparison_table_csv(models, {"a", "b"}));
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// Scores made elsewhere than the table reader (Octave's rolls) meet the same
// rule of records; tables whose origins name other days are not compared,
// where both have dates (numbers written to other digits are one date).
TEST(ScoreComparison, RecordsAndDaysOfEveryTableMeetOneRule) {
  roll_scores good = log_scores({3, 4}, {1, 1}, {-1, -2});
  good.pit = {0.5, 0.5};
  good.covered = {1, 1};
  struct bad_case {
    const char* what;
    std::function<void(roll_scores&)> spoil;
    const char* words;
  };
  const bad_case bad[] = {
      {"covered 7", [](roll_scores& s) { s.covered[1] = 7; }, "row 2 column covered is 7"},
      {"covered 0.5", [](roll_scores& s) { s.covered[0] = 0.5; }, "column covered is 0.5"},
      {"crps -1", [](roll_scores& s) { s.crps[0] = -1; }, "column crps is -1"},
      {"crps inf", [](roll_scores& s) { s.crps[0] = INFINITY; }, "column crps is inf"},
      {"log score inf", [](roll_scores& s) { s.log_score[0] = INFINITY; }, "log_score is inf"},
      {"origins descending",
       [](roll_scores& s) {
         s.origin = {4, 3};
       },
       "has origin 3 step 1 after"},
      {"an origin twice",
       [](roll_scores& s) {
         s.origin = {4, 4};
       },
       "has origin 4 step 1 after"},
      {"some scores NaN", [](roll_scores& s) { s.pit[1] = nan_value; }, "some scores NaN"},
      {"columns apart", [](roll_scores& s) { s.pit.pop_back(); }, "columns differ in length"},
  };
  for (const bad_case& c : bad) {
    roll_scores s = good;
    c.spoil(s);
    EXPECT_NE(refusal_of({good, s}).find(c.words), std::string::npos)
        << c.what << ": " << refusal_of({good, s});
  }
  roll_scores years = good, other_digits = good, later = good, undated = good;
  years.date = {"1991.5", "1991.503846"};
  other_digits.date = {"1991.500000", "1991.503846"};
  later.date = {"1991.503846", "1991.507692"};
  EXPECT_EQ(refusal_of({years, other_digits}), "");
  EXPECT_EQ(refusal_of({years, undated}), "");
  EXPECT_NE(refusal_of({years, later})
                .find("model 'b' scores origin 3 step 1 on 1991.503846, but model 'a' on 1991.5"),
            std::string::npos)
      << refusal_of({years, later});
}

TEST(ScoreComparison, ComparisonTableIsPinned) {
  const std::string a =
      "origin,step,log_score,crps,pit,covered\n"
      "1,1,-1.5,0.5,0.25,1\n"
      "1,2,-2,0.75,0.5,1\n"
      "2,1,-1.25,0.25,0.625,1\n"
      "2,2,-1.75,1,0.125,1\n"
      "3,1,-1,0.5,0.96875,0\n"
      "3,2,-2.25,0.5,0.5,1\n"
      "4,1,-1.5,0.25,0.5,1\n"
      "4,2,NaN,NaN,NaN,NaN\n";
  const std::string b =
      "origin,step,log_score,crps,pit,covered,date\n"
      "1,1,-1,0.25,0.5,1,2024-01-02\n"
      "1,2,-1.75,0.5,0.5,1,2024-01-03\n"
      "2,1,-1,0.25,0.5,1,2024-01-03\n"
      "2,2,-1.25,0.75,0.25,1,2024-01-04\n"
      "3,1,-1.25,0.5,0.9921875,0,2024-01-04\n"
      "3,2,-2.75,0.5,0.5,1,2024-01-05\n"
      "4,1,-1,0.5,0.5,1,2024-01-05\n"
      "4,2,NaN,NaN,NaN,NaN,2024-01-06\n";
  const std::string table = comparison_table_csv(
      {parse_roll_table(a, "a.csv"), parse_roll_table(b, "b.csv")}, {"base", "t, \"fat\" tails"});
  EXPECT_EQ(table,
            "model,step,scored,log_score_sum,crps_mean,coverage,log_score_diff,diff_se,"
            "dm_statistic,p_value\n"
            "base,1,4,-5.25,0.375,0.75,,,,\n"
            "base,2,3,-6,0.75,1,,,,\n"
            "\"t, \"\"fat\"\" tails\",1,4,-4.25,0.375,0.75,1,0.6123724356957945,1.6329931618554523,"
            "0.10247043485974938\n"
            "\"t, \"\"fat\"\" tails\",2,3,-5.75,0.5833333333333334,1,0.25,0.6066758241067098,"
            "0.412081691846067,0.6802795473344503\n");
  EXPECT_THROW((void)comparison_table_csv({parse_roll_table(a, "a.csv")}, {"base"}),
               std::invalid_argument);
  // The same rows aligned and rounded, as the tool prints them: a name of
  // two-byte letters takes a column a letter, a tab in one is escaped; the
  // first model's differences are blank, a day ahead that one origin
  // scores has no spread (nan), and a p-value below 0.001 keeps its digits.
  const std::string c = "origin,step,log_score,crps,pit,covered\n1,1,-1.375,0.5,0.5,1\n";
  // d beats a on day 1 by 1, 1.625, 0.375, 1: dm = 1 / sqrt(0.1953125 / 4).
  const std::string d =
      "origin,step,log_score,crps,pit,covered\n1,1,-0.5,0.5,0.5,1\n2,1,0.375,0.5,0.5,1\n"
      "3,1,-0.625,0.5,0.5,1\n4,1,-0.5,0.5,0.5,1\n";
  const std::string text =
      comparison_table_text({parse_roll_table(a, "a.csv"), parse_roll_table(b, "b.csv"),
                             parse_roll_table(c, "c.csv"), parse_roll_table(d, "d.csv")},
                            {"base", "\xc3\xa9t\xc3\xa9", "one\tday", "d"});
  EXPECT_EQ(text.substr(0, text.find("\n\n") + 1),
            "model     step  scored  log_score    crps  coverage  diff    se    dm        p\n"
            "base         1       4      -5.25   0.375     0.750\n"
            "base         2       3      -6.00    0.75     1.000\n"
            "\xc3\xa9t\xc3\xa9          1       4      -4.25   0.375     0.750  1.00  0.61  1.63   "
            " 0.102\n"
            "\xc3\xa9t\xc3\xa9          2       3      -5.75  0.5833     1.000  0.25  0.61  0.41   "
            " 0.680\n"
            "one\\tday     1       1      -1.38     0.5     1.000  0.12   nan   nan      nan\n"
            "d            1       4      -1.25     0.5     1.000  4.00  0.88  4.53  6.0e-06\n");
  EXPECT_NE(text.find("\n\nscored: the days with a score;"), std::string::npos) << text;
}
