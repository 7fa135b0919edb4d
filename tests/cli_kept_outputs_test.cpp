// What the tool keeps of its draws: the paths of every N-th stored draw or
// their last day alone, h0 and the t errors' scales beside the paths' file,
// in either format and one a chain; none of it moves a parameter draw or
// the forecast; and what the tool's outputs cannot take is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <svmh/draws_csv.h>
#include "test_support.h"
#include "tool_support.h"

using namespace svmh;

namespace {

// Returns of a drifting volatility, as a column of text.
std::string returns_text(arma::uword T) {
  const arma::vec y = lcg_series(static_cast<int32_t>(T), 7);
  std::string text;
  char line[40];
  for (arma::uword t = 0; t < T; ++t) {
    std::snprintf(line, sizeof line, "%.17g\n", 0.4 * y(t));
    text += line;
  }
  return text;
}

// A file of draws in either format: CSV with its header, or SVMHBIN2 (the
// magic, rows and columns as 64-bit integers, the doubles row after row).
arma::mat draws_of(const std::string& path) {
  const std::string bytes = contents_of(path);
  if (bytes.compare(0, 8, "SVMHBIN2") != 0) {
    arma::mat m;
    EXPECT_TRUE(m.load(arma::csv_name(path, arma::csv_opts::with_header))) << path;
    return m;
  }
  uint64_t size[2];
  std::memcpy(size, bytes.data() + 8, sizeof size);
  arma::mat by_rows(size[1], size[0]);
  std::memcpy(by_rows.memptr(), bytes.data() + 24, 8 * size[0] * size[1]);
  return by_rows.t();
}

TEST(ToolKeptOutputs, KeptFilesAreTheFullRunsRowsInEitherFormat) {
  scratch_dir dir;
  const std::string d = dir.path;
  const std::string r = dir.file("r.txt", returns_text(60));
  // 2 chains of 50 stored draws, t errors, a forecast of 3 days.
  const std::string run =
      "\"$SVMH\" --quiet --returns --tails t --iter 350 --burn 100 --thin 5 --chains 2 "
      "--predict 3 ";
  for (const std::string format : {"csv", "binary"}) {
    const std::string f = " --format " + format + " ";
    const outcome o = run_script(
        dir, run + f + "--params-out " + d + "/p.csv --paths-out " + d + "/h.dat --predict-draws " +
                 d + "/f.csv " + r + " && " + run + f + "--params-out " + d +
                 "/p4.csv --paths-out " + d + "/t.dat --thin-paths 4 --keep h0,scales " +
                 "--predict-draws " + d + "/f4.csv " + r + " && " + run + f + "--params-out " + d +
                 "/pl.csv --paths-out " + d + "/l.dat --paths last --predict-draws " + d +
                 "/fl.csv " + r);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(contents_of(d + "/p4.csv"), contents_of(d + "/p.csv")) << format;
    EXPECT_EQ(contents_of(d + "/pl.csv"), contents_of(d + "/p.csv")) << format;
    EXPECT_EQ(contents_of(d + "/f4.csv"), contents_of(d + "/f.csv")) << format;
    EXPECT_EQ(contents_of(d + "/fl.csv"), contents_of(d + "/f.csv")) << format;
    for (int c = 1; c <= 2; ++c) {
      const std::string chain = ".chain" + std::to_string(c) + ".dat";
      const arma::mat full = draws_of(d + "/h" + chain);
      ASSERT_EQ(full.n_rows, 50u);
      const arma::uvec rows = arma::regspace<arma::uvec>(0, 4, 49);  // 13 of them
      EXPECT_TRUE(same_bits(draws_of(d + "/t" + chain), full.rows(rows))) << format << c;
      EXPECT_TRUE(same_bits(draws_of(d + "/l" + chain), full.col(59))) << format << c;
      EXPECT_TRUE(same_bits(draws_of(d + "/t.h0" + chain), full.col(0))) << format << c;
      const arma::mat scales = draws_of(d + "/t.scales" + chain);
      EXPECT_EQ(scales.n_rows, 13u);
      EXPECT_EQ(scales.n_cols, 60u);
      EXPECT_TRUE(scales.is_finite() && scales.min() > 0) << format << c;
    }
    if (format == "csv") {
      EXPECT_EQ(contents_of(d + "/l.chain1.dat").substr(0, 5), "h_60\n");
      EXPECT_EQ(contents_of(d + "/t.h0.chain1.dat").substr(0, 4), "h_1\n");
      EXPECT_EQ(contents_of(d + "/t.scales.chain1.dat").substr(0, 18), "lambda_1,lambda_2,");
    }
  }
}

TEST(ToolKeptOutputs, WhatTheOutputsCannotTakeIsRefused) {
  scratch_dir dir;
  const std::string r = dir.file("r.txt", returns_text(30));
  const std::string h = " --paths-out " + dir.path + "/h.csv ";
  const struct {
    std::string args, message;
  } rows[] = {
      {"--tails t --keep scales",
       "--keep scales writes beside the paths' file, named after it: "
       "give --paths-out FILE"},
      {"--tails t --keep h0,scales --paths-out -",
       "--keep h0,scales writes beside the paths' file, named after it: give --paths-out FILE"},
      {"--paths last --vol-out " + dir.path + "/v.csv" + h,
       "--vol-out with --paths last: the volatility's quantiles need every day of the paths"},
      {"--thin-paths 2 --roll-from 20 --roll-out " + dir.path + "/roll.csv",
       "--thin-paths with --roll-from: a roll writes its table of scores (--roll-out) only; "
       "--thin-paths belongs to one fit"},
      {"--thin-paths 1.5" + h, "--thin-paths '1.5' is not an integer"},
  };
  for (const auto& row : rows) {
    const outcome o = run_svmh(
        dir, "--quiet --returns --iter 300 --burn 100 " + row.args + " " + shell_quoted(r));
    EXPECT_EQ(o.status, 2) << row.args;
    EXPECT_EQ(o.err, "svmh: " + row.message + "\n") << row.args;
  }
}

}  // namespace
