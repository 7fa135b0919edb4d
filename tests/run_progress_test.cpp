// A run's progress: the time left at the pace so far, its words (one form
// for fits and rolls), and how a console shows the reports.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <svmh/rolling.h>
#include <svmh/run_progress.h>

using namespace svmh;

namespace {

TEST(RunProgress, TheTimeLeftAtThePaceSoFarInSecondsMinutesOrHours) {
  struct row {
    std::size_t done, total;
    double seconds;
    const char* left;
  };
  const row rows[] = {
      {0, 10, 3, ""},                     // no pace yet
      {10, 10, 30, ""},                   // nothing left
      {12, 10, 30, ""},                   // more than all is all
      {5, 10, 20, "about 20 s left"},     //
      {3, 10, 1, "about 3 s left"},       // 2.33 s, rounded up
      {1, 2, 89.5, "about 90 s left"},    // under 90 s: seconds
      {1, 2, 90, "about 2 min left"},     // 1.5 min, rounded to the nearest
      {1, 11, 30, "about 5 min left"},    //
      {1, 2, 5399, "about 90 min left"},  // under 90 min: minutes
      {1, 2, 5400, "about 1.5 h left"},   //
      {1, 100, 100, "about 2.8 h left"},  // 2.75 h, to a tenth
  };
  for (const row& r : rows) {
    EXPECT_EQ(time_left_text(r.done, r.total, r.seconds), r.left) << r.done << "/" << r.total;
    const std::string count = std::to_string(r.done) + "/" + std::to_string(r.total);
    const std::string tail = *r.left == '\0' ? "" : std::string(", ") + r.left;
    EXPECT_EQ(fit_progress_text(r.done, r.total, r.seconds), "iterations done " + count + tail);
    EXPECT_EQ(roll_progress_text(r.done, r.total, r.seconds), "origins done " + count + tail);
  }
  EXPECT_TRUE(std::isnan(seconds_left(0, 10, 3)));
  EXPECT_EQ(seconds_left(10, 10, 3), 0);
  EXPECT_EQ(seconds_left(250, 1000, 10), 30);
}

// What a console writes for each of the reports `done` of `total`.
std::vector<std::string> outputs(bool terminal, const std::vector<std::size_t>& done,
                                 std::size_t total, bool line_each = false) {
  progress_console console;
  console.terminal = terminal;
  console.line_each = line_each;
  std::vector<std::string> out;
  for (const std::size_t d : done) {
    out.push_back(progress_output(console, std::to_string(d), d, total));
  }
  out.push_back(progress_end(console));
  return out;
}

TEST(RunProgress, ATerminalRedrawsOneLineAndALogGetsTheFirstAndALineAQuarter) {
  using texts = std::vector<std::string>;
  EXPECT_EQ(outputs(true, {3, 7, 8}, 8), (texts{"\r3\033[K", "\r7\033[K", "\r8\033[K\n", ""}));
  // A run that stops early leaves the redrawn line to be ended.
  EXPECT_EQ(outputs(true, {3}, 8), (texts{"\r3\033[K", "\n"}));
  EXPECT_EQ(outputs(false, {1, 24, 25, 49, 60, 99, 100}, 100),
            (texts{"1\n", "", "25\n", "", "60\n", "99\n", "100\n", ""}));
  // Three parts: each report crosses a quarter.
  EXPECT_EQ(outputs(false, {1, 2, 3}, 3), (texts{"1\n", "2\n", "3\n", ""}));
  EXPECT_EQ(outputs(false, {10, 99, 100}, 400), (texts{"10\n", "", "100\n", ""}));
  // A roll's origins: a line each in a log, redrawn on a terminal as a fit's.
  EXPECT_EQ(outputs(false, {10, 11, 400}, 400, true), (texts{"10\n", "11\n", "400\n", ""}));
  EXPECT_EQ(outputs(true, {10, 400}, 400, true), (texts{"\r10\033[K", "\r400\033[K\n", ""}));
}

}  // namespace
