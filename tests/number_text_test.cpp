// The one text of a number: the shortest form that reads back as the same
// double, as every table, message and CSV line writes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <svmh/number_text.h>
#include "test_support.h"

using namespace svmh;

namespace {

const double inf = std::numeric_limits<double>::infinity();

TEST(NumberText, EveryFiniteDoubleReadsBackExactly) {
  const double cases[] = {0.1,
                          -0.0,
                          1e-320,
                          5e-324,
                          1.7976931348623157e308,
                          -2.2250738585072014e-308,
                          1.0 / 3,
                          -2.5e-8,
                          123456789.125,
                          0.6384162203403965};
  for (double x : cases) {
    const std::string text = number_text(x);
    EXPECT_EQ(bits_of(std::strtod(text.c_str(), nullptr)), bits_of(x)) << text;
  }
}

TEST(NumberText, ShortestFormAndNonFiniteValuesAsWords) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {-0.0, "-0"},
      {2, "2"},
      {-1.25, "-1.25"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},  // whatever the sign of a NaN
  };
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(number_text(x), text);
    std::string appended = "x=";
    append_number(appended, x);
    EXPECT_EQ(appended, std::string("x=") + text);
  }
}

// The longest shortest form fits the room it promises, and nothing is written
// past the end it returns.
TEST(NumberText, PutNumberTextWritesWithinItsRoomAndReturnsTheEnd) {
  const double longest = -2.2250738585072014e-308;  // 24 characters
  char room[max_number_text_chars + 8];
  std::memset(room, '#', sizeof room);
  char* const end = put_number_text(room, longest);
  ASSERT_EQ(std::string(room, end), "-2.2250738585072014e-308");
  EXPECT_LE(static_cast<std::size_t>(end - room), max_number_text_chars);
  EXPECT_EQ(std::string(end, room + sizeof room), std::string(room + sizeof room - end, '#'));
}

}  // namespace
