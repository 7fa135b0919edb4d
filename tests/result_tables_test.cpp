// The volatility and forecast tables on small draws whose every value is
// worked out by hand: each column, the scale by sqrt(annualize), the chains
// stacked, the CSV's layout, and what they refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/result_tables.h>

using namespace svmh;

namespace {

// h whose volatility exp(h/2) is v.
arma::mat h_of_volatility(const arma::mat& v) {
  // Entries of v must be above 0 for a finite h. Going through log here and exp in the tables
  // rounds, hence the tolerance in expect_values.
  return 2 * arma::log(v);
}

// The newline that ends the text adds no empty line, so a header and two rows count as 3.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

// Skips the first field because it may be a date. std::stod throws on an empty field, which fails
// the test.
std::vector<double> numbers_after_first(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line.substr(line.find(',') + 1));
  std::string field;
  while (std::getline(in, field, ',')) {
    values.push_back(std::stod(field));
  }
  return values;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& expected,
                   const char* what) {
  // Guards the indexing below. A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The tolerance is relative: 17.6 may be off by 1.76e-11, while an expected 0 must be met
    // exactly.
    EXPECT_NEAR(got[i], expected[i], 1e-12 * std::fabs(expected[i])) << what << " [" << i << "]";
  }
}

}  // namespace

// Five stored draws, two days. Day 1's volatilities 1 2 3 4 10 (mean 4, not
// the median 3), day 2's 5 1 1 1 2; day 1's returns -3 10 0 2 -1, day 2's 0.5 0 0 0 -4.
TEST(ResultTables, ForecastTableHasEveryColumnOfTheSortedDrawsTimesSqrtAnnualize) {
  // Rows are draws and columns are days, left unsorted so that the table has to sort each column
  // itself.
  const arma::mat vol = {{3, 5}, {10, 1}, {1, 1}, {4, 1}, {2, 2}};
  const arma::mat returns = {{-3, 0.5}, {10, 0}, {0, 0}, {2, 0}, {-1, -4}};
  const forecast_draws f{h_of_volatility(vol), returns};
  // sqrt(4) = 2 scales the volatilities only; the expected return quantiles below are unscaled.
  const forecast_table t = forecast_quantiles(f, 4);  // volatilities doubled
  expect_values(t.vol_mean, {8, 4}, "vol_mean");
  // With five draws the 5% lies 0.2 of the way from the first to the second: 2 * (1 + 0.2 * 1) =
  // 2.4. Day 2 starts with two ones, so it gives 2 * 1.
  expect_values(t.vol_q05, {2.4, 2}, "vol_q05");
  expect_values(t.vol_q50, {6, 2}, "vol_q50");
  expect_values(t.vol_q95, {17.6, 8.8}, "vol_q95");         // 2 * (4 + 0.8 * 6), 2 * (2 + 0.8 * 3)
  expect_values(t.return_q05, {-2.6, -3.2}, "return_q05");  // -3 + 0.2 * 2, -4 + 0.2 * 4
  expect_values(t.return_q95, {8.4, 0.4}, "return_q95");    // 2 + 0.8 * 8, 0 + 0.8 * 0.5

  const std::vector<std::string> csv = lines_of(forecast_table_csv(t));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0], "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95");
  EXPECT_EQ(csv[1].substr(0, 2), "1,");
  EXPECT_EQ(csv[2].substr(0, 2), "2,");
  // The values are in the header's order. Compared to 1e-12, they also require the CSV to write
  // enough digits.
  expect_values(numbers_after_first(csv[1]), {8, 2.4, 6, 17.6, -2.6, 8.4}, "CSV day 1");
  expect_values(numbers_after_first(csv[2]), {4, 2, 2, 8.8, -3.2, 0.4}, "CSV day 2");
  // The overload that takes the draws must give the same text as the two steps through the table.
  EXPECT_EQ(forecast_table_csv(f, 4), forecast_table_csv(t));
}

TEST(ResultTables, ForecastTableOfNoDrawIsItsHeaderAndDrawsOfTwoShapesAreRefused) {
  // Three days but no draw: no row is written, not even one of NaN.
  EXPECT_EQ(forecast_table_csv(forecast_draws{arma::mat(0, 3), arma::mat(0, 3)}, 1),
            "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95\n");
  // Four draws each, but two days of h against three of returns.
  EXPECT_THROW((void)forecast_quantiles({arma::mat(4, 2), arma::mat(4, 3)}, 1),
               std::invalid_argument);
}

// Two chains of 3 and 2 draws, two times: the quantiles of all five together.
TEST(ResultTables, VolatilityTableTakesEveryChainsDrawsAtEachTime) {
  const arma::mat chain1 = h_of_volatility(arma::mat{{10, 1}, {1, 1}, {3, 5}});
  const arma::mat chain2 = h_of_volatility(arma::mat{{4, 2}, {2, 1}});
  // Stacking matters: taken chain by chain, the 95% at time 1 would be 9.3 and 3.9, while the five
  // draws together give 8.8.
  const volatility_table t = volatility_quantiles({&chain1, &chain2}, 1);
  expect_values(t.q05, {1.2, 1}, "q05");
  expect_values(t.q50, {3, 1}, "q50");
  expect_values(t.q95, {8.8, 4.4}, "q95");  // 4 + 0.8 * 6, 2 + 0.8 * 3
  // sqrt(9) = 3 times the values above: 3 * 8.8 and 3 * 4.4.
  const volatility_table scaled = volatility_quantiles({&chain1, &chain2}, 9);
  expect_values(scaled.q95, {26.4, 13.2}, "q95 annualised by 9");

  // Without dates the rows are numbered from 1 under the heading t; with dates, these take the
  // first column and its heading changes.
  const std::vector<std::string> plain = lines_of(volatility_table_csv(t, {}));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0], "t,vol_q05,vol_q50,vol_q95");
  EXPECT_EQ(plain[1].substr(0, 2), "1,");
  expect_values(numbers_after_first(plain[1]), {1.2, 3, 8.8}, "CSV t = 1");
  expect_values(numbers_after_first(plain[2]), {1, 1, 4.4}, "CSV t = 2");
  const std::vector<std::string> dated =
      lines_of(volatility_table_csv(t, {"1998-08-20", "1998-08-21"}));
  EXPECT_EQ(dated[0], "date,vol_q05,vol_q50,vol_q95");
  EXPECT_EQ(dated[1].substr(0, 11), "1998-08-20,");
  EXPECT_EQ(volatility_table_csv({&chain1, &chain2}, {}, 1), volatility_table_csv(t, {}));
}

TEST(ResultTables, VolatilityTableOfNoDrawIsItsHeaderAndMismatchesAreRefused) {
  const arma::mat none(0, 4);
  EXPECT_TRUE(volatility_quantiles({&none}, 1).q05.empty());
  // Four dates beside no draw are accepted and leave just the header.
  EXPECT_EQ(volatility_table_csv({&none}, {"a", "b", "c", "d"}, 1),
            "date,vol_q05,vol_q50,vol_q95\n");
  const arma::mat three(2, 3, arma::fill::zeros), four(2, 4, arma::fill::zeros);
  // Both chains have two draws; it is their number of times, 3 and 4, that cannot be stacked.
  EXPECT_THROW((void)volatility_quantiles({&three, &four}, 1), std::invalid_argument);
  const volatility_table t = volatility_quantiles({&three}, 1);
  // Two dates for a table of three times.
  EXPECT_THROW((void)volatility_table_csv(t, {"a", "b"}), std::invalid_argument);
}

TEST(ResultTables, AnnualizeIsCheckedOnceForEveryTable) {
  // h = 0 is a volatility of 1 and the shapes agree, so only annualize can cause a refusal below.
  const arma::mat h(3, 2, arma::fill::zeros);
  const forecast_draws f{h, h};
  // Both ends of the range, 1 and 1e6, are allowed.
  for (double a : {1.0, 252.0, 1e6}) {
    EXPECT_NO_THROW(check_annualize(a, "annualize")) << a;
    EXPECT_NO_THROW((void)volatility_quantiles({&h}, a)) << a;
    EXPECT_NO_THROW((void)forecast_quantiles(f, a)) << a;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e6 * (1 + 1e-15) is about 1e-9 above the limit, so the bound has no slack. NaN is listed
  // because it compares false with both bounds.
  for (double a :
       {0.999, 0.0, -252.0, 1e6 * (1 + 1e-15), nan, std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW((void)volatility_quantiles({&h}, a), std::invalid_argument) << a;
    EXPECT_THROW((void)forecast_quantiles(f, a), std::invalid_argument) << a;
  }
  try {
    // The caller's name for the value opens the message, so a command line option is reported as
    // the user typed it. Without the FAIL below, a call that threw nothing would pass.
    check_annualize(0.5, "--annualize");
    FAIL() << "0.5 accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "--annualize is 0.5, but must be the periods in a year, 1 to 1e+06");
  }
}
