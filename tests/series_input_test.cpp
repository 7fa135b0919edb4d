// A file of numbers alone: one a line, blank lines skipped, and what is not
// a number refused naming its line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include <svmh/series_input.h>

using namespace svmh;

namespace {

// Passing text.size() lets a zero byte inside the text reach read_series as data, which the
// refusal rows with \0 rely on. Mode "r" only reads, so casting away const for fmemopen does not
// alter the string.
arma::vec series_from_text(const std::string& text) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const arma::vec y = read_series(in, "series");
  std::fclose(in);
  return y;
}

TEST(SeriesInput, OneNumberPerLineBlankLinesSkipped) {
  const arma::vec y = series_from_text("1.5\n  -2e-3 \r\n\n0.1\n\t+.5e+1\t\n7.\nNaN\n");
  // Seven lines, one of them blank, leave six values; ASSERT stops here on another count, so the
  // indexing below stays in range.
  ASSERT_EQ(y.n_elem, 6u);
  EXPECT_EQ(y(0), 1.5);
  EXPECT_EQ(y(1), -2e-3);
  EXPECT_EQ(y(2), 0.1);
  EXPECT_EQ(y(3), 5);
  EXPECT_EQ(y(4), 7);
  EXPECT_TRUE(std::isnan(y(5)));  // read, so that the input check can name it
}

TEST(SeriesInput, RefusesWhatIsNotANumberNamingTheLine) {
  // Rows with \0 give their length, since a string made from a bare literal ends at its first zero
  // byte.
  const std::pair<std::string, std::string> rows[] = {
      {"1\n2\nabc\n", "series line 3 'abc' is not a number"},
      {"1\n2.5x\n", "series line 2 '2.5x' is not a number"},
      {"1 2\n", "series line 1 '1 2' is not a number"},
      {std::string("1.5\0junk\n", 10), "series line 1 '1.5\\0junk' is not a number"},
      {std::string("1\0\n\0", 4), "series line 1 '1\\0' is not a number"},  // UTF-16
      {"0x10\n", "series line 1 '0x10' is not a number"},
      {"1e\n", "series line 1 '1e' is not a number"},
      {".\n", "series line 1 '.' is not a number"},
      {"", "series holds no observation"},
      {"\n \n", "series holds no observation"},
  };
  for (const auto& [text, message] : rows) {
    try {
      series_from_text(text);
      // Reached only when nothing was thrown; an exception of another type passes the catch and
      // fails the test too.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
