// Series from CSV tables: headers, columns by name or number, dates, prices.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "table_input.h"

using namespace svmh;

namespace {

std::string refusal(const std::string& text, const column_choice& choice) {
  try {
    parse_series_text(text, "s.csv", choice);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

}  // namespace

TEST(TableInput, ColumnsByNameOrNumberWithTheirDates) {
  struct accepted {
    std::string text;
    column_choice choice;
    std::vector<double> values;
    std::vector<std::string> dates;
    std::string name;
  };
  const std::string prices = "time,DAX,SMI\n1991.5,10,20\n1991.6,11,22\n";
  const std::vector<accepted> cases = {
      {"1\n2.5\n\n-3\n", {}, {1, 2.5, -3}, {}, ""},                  // numbers alone
      {"ret\n1\n-2\n", {}, {1, -2}, {}, "ret"},                      // a header of one name
      {prices, {"SMI", ""}, {20, 22}, {"1991.5", "1991.6"}, "SMI"},  // time is a date column
      {prices, {"dax", ""}, {10, 11}, {"1991.5", "1991.6"}, "DAX"},  // any case, when unique
      {"Date,\"Close\"\n\"2020-01-02\",5\r\n2020-01-03 , 6\n",
       {},
       {5, 6},
       {"2020-01-02", "2020-01-03"},
       "Close"},                                  // quotes, CRLF, space, the one column left
      {"1,2\n3,4\n", {"2", ""}, {2, 4}, {}, ""},  // no header: columns numbered from 1
      {"day,x\n1,5\n2,6\n", {"x", "day"}, {5, 6}, {"1", "2"}, "x"},
      {"\xEF\xBB\xBF"
       "date,x\n1,5\n",
       {},
       {5},
       {"1"},
       "x"},  // a byte-order mark first
  };
  for (const accepted& c : cases) {
    const series_input in = parse_series_text(c.text, "s.csv", c.choice);
    EXPECT_EQ(arma::conv_to<std::vector<double>>::from(in.values), c.values) << c.text;
    EXPECT_EQ(in.dates, c.dates) << c.text;
    EXPECT_EQ(in.name, c.name) << c.text;
  }
}

TEST(TableInput, RefusalsNameTheLineOrTheColumns) {
  const std::string prices = "time,DAX,SMI\n1991.5,10,20\n1991.6,11,x\n";
  EXPECT_EQ(refusal(prices, {}),
            "s.csv has columns time, DAX, SMI: choose the series with --column NAME");
  EXPECT_EQ(refusal(prices, {"SMI", ""}), "s.csv line 3 column SMI 'x' is not a number");
  EXPECT_EQ(refusal(prices, {"FTSE", ""}),
            "s.csv has no column 'FTSE' (its columns: time, DAX, SMI)");
  EXPECT_EQ(refusal("a,A\n1,2\n", {"a", ""}), "(accepted)");  // exact name first
  EXPECT_EQ(refusal("a,A\n1,2\n", {"b", ""}), "s.csv has no column 'b' (its columns: a, A)");
  EXPECT_EQ(refusal("x,y\n1,2\n3\n", {"y", ""}),
            "s.csv line 3 has 1 fields, but the first line has 2");
  EXPECT_EQ(refusal("1,2\n", {"3", ""}),
            "s.csv has no header line, so its columns are numbered 1 to 2, not '3'");
  EXPECT_EQ(refusal("ret\n", {}), "s.csv holds no observation");
  EXPECT_EQ(refusal("date,x\n1,2\n", {"date", ""}),
            "s.csv: the series' column date is also the date column");
  // A file of numbers alone keeps its own refusals.
  EXPECT_EQ(refusal("1\n0x10\n", {}), "s.csv line 2 '0x10' is not a number");
  EXPECT_EQ(refusal("", {}), "s.csv holds no observation");
}

TEST(TableInput, PricesGiveLogReturnsDatedByTheLaterPrice) {
  series_input p;
  p.values = {100, 110, 99};
  p.dates = {"d1", "d2", "d3"};
  const series_input r = returns_from_prices(p, 100);
  ASSERT_EQ(r.values.n_elem, 2u);
  EXPECT_EQ(r.values(0), 100 * (std::log(110.0) - std::log(100.0)));
  EXPECT_EQ(r.values(1), 100 * (std::log(99.0) - std::log(110.0)));
  EXPECT_EQ(r.dates, (std::vector<std::string>{"d2", "d3"}));
  p.values = {100, 0, 99};
  EXPECT_THROW(returns_from_prices(p, 100), std::invalid_argument);
  p.values = {100};
  EXPECT_THROW(returns_from_prices(p, 100), std::invalid_argument);
}
