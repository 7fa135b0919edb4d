// The one rule of a series' dates, and the one check of a binary file's
// header, that every front end's readers call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <svmh/binary_draws.h>
#include <svmh/series_dates.h>

using namespace svmh;

namespace {

TEST(SeriesDates, EveryDateIsThereAndAfterTheOneBefore) {
  struct row {
    std::vector<std::string> dates;
    std::string problem;  // its start; "" when none
  };
  // Numeric text is compared by value: as strings "10" would sort before "2" and the complaint
  // would name date 2, not date 3.
  const row rows[] = {
      {{}, ""},
      {{"1991-07-01", "1991-07-02", "1991-07-02 09:30", "1991-07-02T10:00:00"}, ""},
      {{"1991.496154", "1991.5", " 1991.503846 "}, ""},
      {{"Mon", "Tue", "Mon"}, ""},  // labels: kept in their order
      {{"1991-07-02", "1991-07-01"}, "r: date 2 (1991-07-01) does not come after date 1"},
      {{"1991-07-01", "1991-07-01"}, "r: date 2 (1991-07-01) does not come after date 1"},
      {{"2", "10", "9"}, "r: date 3 (9) does not come after date 2 (10)"},  // as numbers
      {{"1991-07-01", ""}, "r: date 2 is missing"},
      {{"1", "nan", "3"}, "r: date 2 is missing"},
      {{"2000-01-03T00:00:00", "NaT"}, "r: date 2 is missing"},
  };
  for (const row& r : rows) {
    const auto problem = dates_problem(r.dates, "r");
    // Only the start of the message is compared. With an empty expectation the prefix has length
    // 0, so this line passes whatever problem is returned.
    EXPECT_EQ(problem ? problem->substr(0, r.problem.size()) : "", r.problem)
        << (r.dates.empty() ? "none" : r.dates.back());
    // Closes that gap: a row that expects no problem fails here if one is reported.
    EXPECT_EQ(problem.has_value(), !r.problem.empty());
  }
}

// Builds the 24 header bytes: eight of layout, then rows and cols as 8 bytes each. The layout must
// have at least eight characters, since that many are read from the pointer.
std::string header_of(const char* layout, uint64_t rows, uint64_t cols) {
  std::string h(layout, 8);
  for (const uint64_t v : {rows, cols}) {
    for (int i = 0; i < 8; ++i) {
      // Lowest byte first, whatever the host's byte order: 3 becomes a byte 3 and seven zero
      // bytes.
      h += static_cast<char>((v >> (8 * i)) & 0xff);
    }
  }
  return h;
}

TEST(BinaryDraws, AHeaderIsCheckedBeforeAnythingIsAllocated) {
  // The size is the whole file's: 24 header bytes plus 3 x 2 doubles of 8 bytes.
  const binary_draws_header h =
      read_binary_draws_header(header_of("SVMHBIN1", 3, 2), 24 + 48, 1e9, "a.bin");
  EXPECT_FALSE(h.row_major);
  EXPECT_EQ(h.rows, 3u);
  EXPECT_EQ(h.cols, 2u);
  struct refusal {
    std::string first;
    uint64_t size;
    double memory;
    std::string words;
  };
  const uint64_t top = ~uint64_t{0};
  // Huge counts times 0 need no data bytes, so a size of 24 agrees with them and the claim itself
  // must be refused. In the last case the size matches its 2^31 doubles, about 17.2e9 bytes, so
  // only the 8e9 limit can refuse it.
  const refusal cases[] = {
      {"SVMHBIN3" + std::string(16, '\0'), 24, -1, "begins with neither"},
      {"SVMHBIN2", 8, -1, "begins with neither"},
      {header_of("SVMHBIN2", 3, 2), 24 + 40, -1, "holds 64 bytes, but 3 x 2 doubles"},
      {header_of("SVMHBIN2", top, 0), 24, -1, "claims 18446744073709551615 x 0 doubles"},
      {header_of("SVMHBIN1", 0, top), 24, -1, "claims 0 x 18446744073709551615"},
      {header_of("SVMHBIN2", uint64_t{1} << 63, 0), 24, -1, "claims 9223372036854775808 x 0"},
      {header_of("SVMHBIN2", uint64_t{1} << 31, 1), 24 + (uint64_t{8} << 31), 8e9,
       "do not fit the memory left"},
  };
  for (const refusal& c : cases) {
    try {
      static_cast<void>(read_binary_draws_header(c.first, c.size, c.memory, "a.bin"));
      // Reached only when nothing was thrown; the failure is not fatal, so later cases still run.
      ADD_FAILURE() << c.words;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("a.bin"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

}  // namespace
