// Draws as CSV text: the header, a line a row in the shortest round-trip form,
// and the same text whatever the number of threads it is formatted on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <svmh/draws_csv.h>
#include <svmh/draws_output.h>
#include <svmh/result_tables.h>
#include <svmh/table_input.h>
#include "file_support.h"
#include "streams.h"
#include "test_support.h"

using namespace svmh;

namespace {

TEST(DrawsCsv, HeaderThenOneLinePerRow) {
  const arma::mat m = {{0.5, -1.25, 2}, {std::nan(""), 1e300, -0.0}, {-INFINITY, INFINITY, 0.1}};
  EXPECT_EQ(draws_csv("phi,mu,sigma", m),
            "phi,mu,sigma\n0.5,-1.25,2\nnan,1e+300,-0\n-inf,inf,0.1\n");
  EXPECT_EQ(draws_csv(path_header(2), arma::mat(0, 2)), "h_1,h_2\n");
}

TEST(DrawsCsv, PathHeaderNamesEveryPointFromOne) {
  EXPECT_EQ(path_header(0), "");
  EXPECT_EQ(path_header(1), "h_1");
  EXPECT_EQ(path_header(3), "h_1,h_2,h_3");
  const std::string wide = path_header(1000);
  EXPECT_EQ(std::count(wide.begin(), wide.end(), ','), 999);
  EXPECT_EQ(wide.substr(wide.size() - 7), ",h_1000");
}

// A text field is quoted where the CSV reader would split or trim it, and the
// table reader gives it back as it was: the volatility table's dates.
TEST(DrawsCsv, TextFieldsAreQuotedWhereTheyMustBeAndReadBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"1998-08-31", "1998-08-31"},
      {"Aug 31, 1998", "\"Aug 31, 1998\""},
      {"the \"crash\"", "\"the \"\"crash\"\"\""},
      {" padded ", "\" padded \""},
      {"two\nlines", "\"two\nlines\""},
      {"\vform\f", "\"\vform\f\""},  // space the reader drops, however rare
      {"", ""},
  };
  for (const auto& [text, field] : cases) {
    EXPECT_EQ(csv_field(text), field) << text;
  }
  const std::vector<std::string> dates = {"Aug 31, 1998", "the \"crash\"", " padded ", "\vform\f"};
  const volatility_table table = {{1, 2, 3, 4}, {4, 5, 6, 7}, {7, 8, 9, 10}};
  const series_input back =
      parse_series_text(volatility_table_csv(table, dates), "vol.csv", {"vol_q50", "date"});
  EXPECT_EQ(back.dates, dates);
  EXPECT_EQ(back.values(2), 6);
}

// Rows are formatted in parallel batches (256 rows a task, 8 tasks a batch,
// fewer rows a task when rows are wide): across every boundary the text is
// the one-thread writer's, and write_draws writes that text.
TEST(DrawsCsvThreads, CsvThreadsGiveTheOneThreadTextAcrossBatchBoundaries) {
  stream rng(17u);
  const std::pair<arma::uword, arma::uword> shapes[] = {
      {0, 3},    {1, 3},    {255, 3},  {256, 3},    {257, 3},
      {2048, 3}, {2049, 3}, {5000, 3}, {13, 40000},  // wide: 6 rows a task
  };
  for (const auto& [rows, cols] : shapes) {
    arma::mat m(rows, cols);
    for (double& e : m) {
      e = draw_normal(rng);
    }
    const std::string header = path_header(cols);
    const std::string one_thread = draws_csv(header, m, 1);
    EXPECT_EQ(draws_csv(header, m, 8), one_thread) << rows << " x " << cols;
    scratch_file file;
    ASSERT_EQ(write_draws(file.fd, draws_format::csv, header, m), 0);
    file.close();
    EXPECT_EQ(contents_of(file.path), one_thread) << rows << " x " << cols;
    // The one-thread text is one line a row, in order.
    if (rows > 0) {
      EXPECT_EQ(std::count(one_thread.begin(), one_thread.end(), '\n'),
                static_cast<std::ptrdiff_t>(rows + 1));
      EXPECT_EQ(std::stod(one_thread.substr(one_thread.rfind('\n', one_thread.size() - 2) + 1)),
                m(rows - 1, 0));
    }
  }
}

}  // namespace
