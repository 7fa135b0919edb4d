// A roll's risk columns: written and read back to the digit, the reader's
// refusals of what the writer never writes, and the comparison's backtests
// of each level (its CSV columns and its text's section), beside a roll
// table of the scores alone.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/comparison_text.h>
#include <svmh/risk_backtests.h>
#include <svmh/rolling.h>
#include <svmh/score_comparison.h>

using namespace svmh;

namespace {

// Checks how value at risk figures travel from a roll to its CSV table, through the parser and
// into the model comparison. One small hand-made roll feeds the round-trip and backtest tests, so
// the same three scored days and one missing day can be followed from written row to hit count.
// The refusal test builds its tables as text instead, since it needs rows the writer would not
// produce.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Origins 1..4, a day each, at levels 0.01 and 0.25: the realised values
// -3, 0.5, missing, -1.5 against a VaR of -1 at 0.25 (hits on origins 1, 4).
std::vector<origin_result> risky_roll() {
  std::vector<origin_result> roll;
  const double realised[] = {-3, 0.5, nan_value, -1.5};
  for (arma::uword t = 1; t <= 4; ++t) {
    origin_result o;
    o.origin = t;
    const double r = realised[t - 1];
    o.days = {std::isnan(r) ? day_score{nan_value, nan_value, nan_value, nan_value}
                            : day_score{-1.5, 0.5, 0.25, 1}};
    o.risk_levels = {0.01, 0.25};
    o.realised = {r};
    // Multiplying by this NaN blanks the risk figures of the missing day, while the level itself
    // stays a number.
    const double v = std::isnan(r) ? nan_value : 1;
    // The outer braces hold one entry per day ahead, the inner ones one per level. Each expected
    // shortfall lies below its value at risk, as the reader demands.
    o.risk = {{{0.01, -2.5 * v, -3.0 * v, 0.4 * v}, {0.25, -1 * v, -1.75 * v, 0.8125 * v}}};
    roll.push_back(o);
  }
  return roll;
}

TEST(RollRiskColumns, WrittenAndReadBackWithTheirHits) {
  // The date written is that of the scored day, not the origin: origin 1 at step 1 takes dates[1],
  // which is d1.
  const std::string text = roll_table_csv(risky_roll(), {"d0", "d1", "d2", "d3", "d4"});
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "origin,step,log_score,crps,pit,covered,realised,var_0.01,es_0.01,tail_sd_0.01,"
            "hit_0.01,var_0.25,es_0.25,tail_sd_0.25,hit_0.25,date");
  EXPECT_NE(text.find("\n1,1,-1.5,0.5,0.25,1,-3,-2.5,-3,0.4,1,-1,-1.75,0.8125,1,d1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n3,1,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,d3\n"),
            std::string::npos)
      << text;
  const roll_scores s = parse_roll_table(text, "roll.csv");
  ASSERT_EQ(s.risk.size(), 2u);
  EXPECT_EQ(s.risk[1].level, 0.25);
  // Parsed rows count from 0, so index 3 is origin 4. Its -1.5 lies above -2.5 but below -1: no
  // hit at 0.01, a hit at 0.25.
  EXPECT_EQ(s.realised[3], -1.5);
  EXPECT_EQ(s.risk[0].hit[0], 1);
  EXPECT_EQ(s.risk[0].hit[3], 0);
  EXPECT_EQ(s.risk[1].hit[3], 1);
  EXPECT_EQ(s.risk[1].tail_sd[0], 0.8125);
  EXPECT_TRUE(std::isnan(s.risk[1].es[2]));
  EXPECT_EQ(s.date[3], "d4");
  // Without levels the table is the scores' alone.
  std::vector<origin_result> plain = risky_roll();
  // Only the levels are cleared. The realised values and risk entries stay filled, so the levels
  // alone decide whether the extra columns appear.
  for (origin_result& o : plain) {
    o.risk_levels.clear();
  }
  // The 39 characters include the newline, which proves that no column follows covered.
  EXPECT_EQ(roll_table_csv(plain, {}).substr(0, 39), "origin,step,log_score,crps,pit,covered\n");
}

TEST(RollRiskColumns, RefusesRiskFieldsTheWriterNeverWrites) {
  const std::string header =
      "origin,step,log_score,crps,pit,covered,realised,var_0.05,es_0.05,tail_sd_0.05,hit_0.05\n";
  // Most rows break one rule of a consistent row: shortfall above the value at risk, a hit flag
  // that contradicts the realised value, a negative tail deviation, or numbers beside missing
  // ones. The header cases break the column set, the range, order or spelling of levels.
  const struct {
    std::string text, message;
  } cases[] = {
      {header + "1,1,-1,0.5,0.25,1,-2,-1,-0.5,0.3,1\n", "roll.csv line 2 column es_0.05 is -0.5"},
      {header + "1,1,-1,0.5,0.25,1,-2,-1,-1.5,0.3,0\n", "roll.csv line 2 column hit_0.05 is 0"},
      {header + "1,1,-1,0.5,0.25,1,0.5,-1,-1.5,0.3,1\n", "roll.csv line 2 column hit_0.05 is 1"},
      {header + "1,1,-1,0.5,0.25,1,-2,-1,-1.5,-0.3,1\n", "roll.csv line 2 column tail_sd_0.05"},
      {header + "1,1,-1,0.5,0.25,1,nan,-1,-1.5,0.3,1\n", "roll.csv line 2 has risk columns"},
      {header + "1,1,nan,nan,nan,nan,-2,-1,-1.5,0.3,1\n", "roll.csv line 2 has risk columns"},
      {"origin,step,log_score,crps,pit,covered,realised,var_0.05,es_0.05,hit_0.05\n",
       "roll.csv line 1 names the risk columns of level 0.05"},
      {"origin,step,log_score,crps,pit,covered,realised\n", "roll.csv line 1 has the column"},
      {"origin,step,log_score,crps,pit,covered,realised,var_0.7,es_0.7,tail_sd_0.7,hit_0.7\n",
       "roll.csv line 1's risk levels holds 0.7"},
      {"origin,step,log_score,crps,pit,covered,realised,var_0.05,es_0.05,tail_sd_0.05,hit_0.05,"
       "var_0.01,es_0.01,tail_sd_0.01,hit_0.01\n",
       "roll.csv line 1's risk levels must list its levels increasing"},
      {"origin,step,log_score,crps,pit,covered,realised,var_0.050,es_0.050,tail_sd_0.050,"
       "hit_0.050\n1,1,-1,0.5,0.25,1,-2,-1,-1.5,0.3,1\n",
       "roll.csv line 1 is"},
  };
  for (const auto& c : cases) {
    try {
      (void)parse_roll_table(c.text, "roll.csv");
      // Without this, a table that parses quietly would pass the test.
      ADD_FAILURE() << "no refusal: " << c.text;
    } catch (const std::invalid_argument& e) {
      // rfind from position 0 matches only at the start, so the rest of the message may change
      // freely.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(RollRiskColumns, ComparisonBacktestsEachLevelAndNamesRollsWithout) {
  const roll_scores risky = parse_roll_table(roll_table_csv(risky_roll(), {}), "a.csv");
  // This roll scores all four origins, but the other lacks origin 3, so the comparison rests on
  // the three days both have.
  const roll_scores plain = parse_roll_table(
      "origin,step,log_score,crps,pit,covered\n1,1,-1,0.5,0.5,1\n2,1,-1,0.5,0.5,1\n"
      "3,1,-1,0.5,0.5,1\n4,1,-1,0.5,0.5,1\n",
      "b.csv");
  const std::vector<comparison_row> rows = compare_models({risky, plain}, {"risky", "plain"});
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].risk.size(), 2u);
  EXPECT_TRUE(rows[1].risk.empty());
  // Level 0.25 over the three scored days: hits on the first and the last.
  const risk_backtest want = backtest_risk(
      {{-3, -1, -1.75, 0.8125}, {0.5, -1, -1.75, 0.8125}, {-1.5, -1, -1.75, 0.8125}}, 0.25);
  const risk_backtest& got = rows[0].risk[1];
  EXPECT_EQ(got.days, 3u);
  EXPECT_EQ(got.hits, 2u);
  // Exact equality holds because the table gives back the same doubles that are passed directly to
  // the backtest above.
  EXPECT_EQ(got.kupiec_lr, want.kupiec_lr);
  EXPECT_EQ(got.independence_lr, want.independence_lr);
  EXPECT_EQ(got.z2, want.z2);
  // Only hits enter the sum, but every scored day enters the divisor: 0.25 * -1.75 is -0.4375, the
  // ratios are about 6.857 and 3.429, and 1 - 10.286 / 3 is about -2.429.
  EXPECT_NEAR(got.z2, 1 - (-3 / (0.25 * -1.75) + -1.5 / (0.25 * -1.75)) / 3, 1e-15);

  const std::string csv = comparison_table_csv(rows, {"risky", "plain"});
  const std::string header = csv.substr(0, csv.find('\n'));
  EXPECT_NE(header.find(",p_value,var_days_0.01,hits_0.01,hit_rate_0.01,kupiec_lr_0.01,"),
            std::string::npos)
      << header;
  EXPECT_EQ(header.substr(header.size() - 36), "conditional_p_0.25,z2_0.25,z2_p_0.25");
  const std::string plain_row = csv.substr(csv.find("\nplain,") + 1);
  // A model without risk columns still gets its fields, left empty, so its row stays as wide as
  // the header.
  EXPECT_EQ(plain_row.substr(plain_row.size() - 23), std::string(22, ',') + "\n");
  // The sum -4.5 is three days of -1.5. At level 0.01 only -3 falls below -2.5, giving one hit in
  // three days.
  EXPECT_NE(csv.find("\nrisky,1,3,-4.5,0.5,1,,,,,3,1,0.3333333333333333,"), std::string::npos)
      << csv;

  const std::string text = comparison_table_text(rows, {"risky", "plain"});
  const std::string section = text.substr(text.find("\nValue at risk backtests\n"));
  EXPECT_NE(section.find("risky     1   0.25     3     2  0.6667"), std::string::npos) << section;
  EXPECT_NE(section.find("model 'plain' has no risk columns in its roll: the backtests need"),
            std::string::npos)
      << section;
  // Old tables alone: the scores as before, then the note for each.
  const std::string old = comparison_table_text({plain, plain}, {"x", "y"});
  EXPECT_NE(old.find("Value at risk backtests\nmodel 'x' has no risk columns"), std::string::npos)
      << old;
  // Once no roll has risk levels, the columns vanish altogether instead of being left empty.
  EXPECT_EQ(comparison_table_csv({plain, plain}, {"x", "y"}).find("var_days"), std::string::npos);
}

}  // namespace
