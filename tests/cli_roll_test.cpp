// The svmh tool's rolling forecasts: its table is the library's roll of the
// same series and options, on any number of threads and split into shares,
// and what it cannot take is refused before anything runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <svmh/comparison_text.h>
#include <svmh/rolling.h>
#include <svmh/score_comparison.h>
#include <svmh/shared_constants.h>
#include "roll_support.h"
#include "test_support.h"
#include "tool_support.h"

using namespace svmh;

namespace {

// Runs the svmh binary and the merge script on small tables and compares what they write, as whole
// text, with tables built through the library. The fixture helpers give one 50-day series in two
// forms: a vector for the library and a CSV file for the tool. The option string and
// library_table() likewise state one roll twice, so a change to either has to be made in both. The
// other tests pass in parts, options and tables that do not fit together, and expect exit status 2
// with a message that names the cause.
constexpr arma::uword T = 50;

// Months have 28 days here, so the texts are real calendar dates that rise with t. t counts from
// 0: t = 32 gives month 32 / 28 + 1 = 2 and day 32 % 28 + 1 = 5, so 2024-02-05 is the 33rd day.
std::string date_of(arma::uword t) {
  char text[16];
  std::snprintf(text, sizeof text, "2024-%02u-%02u", static_cast<unsigned>(t / 28 + 1),
                static_cast<unsigned>(t % 28 + 1));
  return text;
}

arma::vec fixture_returns() {
  arma::vec r = lcg_series(T, 23) * 0.4;
  r(20) = std::nan("");  // a missing day inside every window
  return r;
}

// A missing return is written as an empty field. Seventeen significant digits let a double be read
// back with the same bits, and the byte comparison of the tool's table with the library's rests on
// that.
std::string returns_table(const arma::vec& r) {
  std::string text = "date,r\n";
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    char value[40];
    std::snprintf(value, sizeof value, "%.17g", r(t));
    text += date_of(t) + "," + (std::isnan(r(t)) ? "" : value) + "\n";
  }
  return text;
}

// The space at the end matters: the tests append further options or the series straight after this
// text.
const char* const roll_args =
    "--returns --tails t --mean constant --iter 400 --burn 100 --thin 4 --seed 9 "
    "--roll-from 2024-02-05 --roll-step 3 --horizon 2 --window 25 --quiet ";

// The library's roll of the fixture as the options above ask for it.
std::string library_table() {
  std::vector<std::string> dates;
  for (arma::uword t = 0; t < T; ++t) {
    dates.push_back(date_of(t));
  }
  fit_request fit = short_roll_fit(400, 100, 4, 9, chain_kernel::block);
  model_spec model;
  model.on_returns = true;
  model.tails = return_errors::student_t;
  model.mean = return_mean::constant;
  fit.model = model;
  roll_request r;
  r.first_origin = 33;  // 2024-02-05 is day 33
  r.step = 3;
  r.window = 25;
  r.horizon = 2;
  return roll_table_csv(run_roll({fixture_returns(), false, dates}, fit, r, 2), dates);
}

}  // namespace

TEST(SvmhToolRoll, TableIsTheLibrarysOnAnyThreadsAndInShares) {
  scratch_dir dir;
  const std::string series = dir.file("r.csv", returns_table(fixture_returns()));
  const std::string want = library_table();
  ASSERT_EQ(want.substr(0, want.find('\n')),
            "origin,step,log_score,crps,pit,covered,realised,var_0.01,es_0.01,tail_sd_0.01,"
            "hit_0.01,var_0.05,es_0.05,tail_sd_0.05,hit_0.05,date");
  // Origins 33, 36, ..., 48 (6), two days each: 12 rows.
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 13);
  EXPECT_NE(want.find("\n33,1,"), std::string::npos);
  EXPECT_NE(want.find(",2024-02-07\n"), std::string::npos);  // origin 33's day 2 is day 35
  for (const char* threads : {"1", "4"}) {
    const outcome o = run_svmh(dir, std::string(roll_args) + "--threads " + threads +
                                        " --roll-out " + dir.path + "/roll.csv " + series);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(contents_of(dir.path + "/roll.csv"), want) << threads << " threads";
  }
  const outcome shares =
      run_script(dir, std::string("for i in 0 1 2; do \"$SVMH\" ") + roll_args +
                          "--roll-share $i/3 " + "--roll-out " + dir.path + "/part$i.csv " +
                          series + " || exit 1; done; SVMH=\"$SVMH\" bash " +
                          shell_quoted(std::string(SVMH_SCRIPTS) + "/merge_rolls.sh") + " " +
                          dir.path + "/merged.csv " + dir.path + "/part2.csv " + dir.path +
                          "/part0.csv " + dir.path + "/part1.csv");
  ASSERT_EQ(shares.status, 0) << shares.err;
  EXPECT_EQ(contents_of(dir.path + "/merged.csv"), want);
  // Standard output without --roll-out; progress on standard error without --quiet.
  const std::string loud =
      std::string(roll_args).replace(std::string(roll_args).find("--quiet"), 7, "");
  const outcome shown = run_svmh(dir, loud + "--threads 2 " + series);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, want);
  EXPECT_NE(shown.err.find("svmh: 6 origins, 2 at a time\n"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("svmh: origins done 6/6\n"), std::string::npos) << shown.err;
}

// The merge of a roll's shares, by the tool as merge_rolls.sh calls it: the
// rows in the order of their origins' numbers (9 before 10), then days
// ahead; a part's last row without its newline is a row; a replaced table
// keeps its mode, a new one gets the tool's. Refused before anything is
// written: parts that do not make one run, a row the table reader refuses,
// an output that is a part or a folder.
TEST(SvmhToolRoll, MergeMakesTheWholeRunsTableOrNothing) {
  scratch_dir dir;
  const std::string d = dir.path;
  const std::string head = "origin,step,log_score,crps,pit,covered\n";
  const std::string merge =
      "SVMH=\"$SVMH\" bash " + shell_quoted(std::string(SVMH_SCRIPTS) + "/merge_rolls.sh") + " ";
  const std::string late = dir.file("late.csv", head + "5,2,-3,1,0.2,1\n10,1,-1,0.5,0.5,1");
  const std::string early = dir.file("early.csv", head + "5,1,-2,0.5,0.9,1\n9,1,-1,0.5,0.5,1\n");
  const std::string want = head +
                           "5,1,-2,0.5,0.9,1\n5,2,-3,1,0.2,1\n"
                           "9,1,-1,0.5,0.5,1\n10,1,-1,0.5,0.5,1\n";
  const outcome merged = run_script(
      dir, "umask 022; echo OLD > " + d + "/kept.csv; chmod 640 " + d + "/kept.csv; " + merge + d +
               "/kept.csv " + late + " " + early + " && " + merge + d + "/new.csv " + late + " " +
               early + " && stat -c %a " + d + "/kept.csv " + d + "/new.csv");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(contents_of(d + "/kept.csv"), want);
  EXPECT_EQ(contents_of(d + "/new.csv"), want);
  EXPECT_EQ(merged.out, "640\n644\n");

  const std::string a = dir.file("a.csv", head + "5,1,-1,0.5,0.5,1\n");
  const std::string dated = dir.file(
      "d.csv", "origin,step,log_score,crps,pit,covered,date\n7,1,-1,0.5,0.5,1,1999-03-01\n");
  const std::string other = dir.file("o.csv", "t,vol\n");
  const std::string bad = dir.file("bad.csv", head + "6,1,-1,0.5,0.5,7\n");
  std::system(("mkdir " + d + "/folder").c_str());
  struct refusal {
    std::string out, parts, words;
  };
  const refusal cases[] = {
      {d + "/out.csv", a + " " + a, "is in " + a + " and in " + a},
      {d + "/out.csv", a + " " + dated, "the shares of one roll have one header"},
      {d + "/out.csv", other + " " + a, "begins with the header"},
      {d + "/out.csv", a + " " + bad, "column covered is 7, but must be 0 or 1"},
      {a, a + " " + early, "--roll-out would replace a merged share " + a},
      {d + "/folder", a, "names a folder"},
  };
  for (const refusal& c : cases) {
    const outcome o = run_script(dir, merge + c.out + " " + c.parts);
    EXPECT_EQ(o.status, 2) << c.parts;
    EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
    EXPECT_FALSE(std::ifstream(d + "/out.csv").good()) << c.parts;
  }
  EXPECT_EQ(contents_of(a), head + "5,1,-1,0.5,0.5,1\n");
  EXPECT_EQ(run_script(dir, "ls -A " + d + "/folder").out, "");
}

// A roll of a mean with regressors: each origin's days ahead take the
// table's regressors of those days, the library's roll bit for bit, and the
// table says so in its last column; the last origins forecast up to the
// series' end. --compare reads it beside a roll without them.
TEST(SvmhToolRoll, RollWithRegressorsIsConditionalOnTheTablesDaysAhead) {
  scratch_dir dir;
  const std::string series = dir.file("r.csv", returns_table(fixture_returns()));
  arma::mat X(T, 1);
  std::string x_text = "date,wave\n";
  std::vector<std::string> dates;
  for (arma::uword t = 0; t < T; ++t) {
    X(t, 0) = std::sin(0.9 * static_cast<double>(t));
    char value[40];
    std::snprintf(value, sizeof value, "%.17g", X(t, 0));
    x_text += date_of(t) + "," + value + "\n";
    dates.push_back(date_of(t));
  }
  const std::string x = dir.file("x.csv", x_text);
  const std::string args =
      "--returns --mean ar2 --iter 300 --burn 100 --thin 4 --seed 9 --roll-from 44 --roll-step 2 "
      "--horizon 3 --quiet --threads 2 --regressors " +
      x + " ";
  const outcome o = run_svmh(dir, args + series);
  ASSERT_EQ(o.status, 0) << o.err;
  fit_request fit = short_roll_fit(300, 100, 4, 9, chain_kernel::block);
  fit.model.on_returns = true;
  fit.model.mean = return_mean::ar2;
  fit.model.regressors = X;
  fit.model.regressor_names = {"wave"};
  fit.model.regressor_dates = dates;
  roll_request r;
  r.first_origin = 44;
  r.step = 2;
  r.horizon = 3;
  const std::vector<origin_result> results = run_roll({fixture_returns(), false, dates}, fit, r, 2);
  EXPECT_EQ(o.out, roll_table_csv(results, dates, true));
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "origin,step,log_score,crps,pit,covered,realised,var_0.01,es_0.01,tail_sd_0.01,"
            "hit_0.01,var_0.05,es_0.05,tail_sd_0.05,hit_0.05,date,conditional_on");
  EXPECT_NE(o.out.find("\n48,2,"), std::string::npos);
  EXPECT_EQ(o.out.find("\n48,3,"), std::string::npos);  // past the series' end
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].days.size(), 2u);
  // The regressors' rows of the days ahead move the scores of those days.
  fit.model.regressors.rows(45, T - 1).zeros();
  const origin_result moved = score_origin({fixture_returns(), false, dates}, fit, r, 44);
  EXPECT_EQ(moved.days[0].log_score, results[0].days[0].log_score);
  EXPECT_NE(moved.days[1].log_score, results[0].days[1].log_score);
  const std::string a = dir.file("a.csv", o.out);
  const outcome plain = run_svmh(dir,
                                 "--returns --mean ar2 --iter 300 --burn 100 --thin 4 "
                                 "--roll-from 44 --roll-step 2 --horizon 3 --quiet " +
                                     series);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const outcome compared = run_svmh(dir, "--compare " + a + " " + dir.file("b.csv", plain.out));
  EXPECT_EQ(compared.status, 0) << compared.err;
}

TEST(SvmhToolRoll, RefusedBeforeAnythingRuns) {
  scratch_dir dir;
  const std::string series = dir.file("r.csv", returns_table(fixture_returns()));
  const std::string y = dir.file("y.txt", "1\n2\n3\n4\n");
  const std::pair<std::string, std::string> cases[] = {
      {"--roll-step 2 " + y, "--roll-step needs --roll-from T0"},
      {"--roll-to 3 " + y, "--roll-to needs --roll-from T0"},
      {"--roll-from 2 --params-out p.csv " + y, "--params-out with --roll-from"},
      {"--roll-from 2 --predict 3 " + y, "--predict with --roll-from"},
      {"--roll-from 2 --horizon 0 " + y, "--horizon is 0, but must be a whole number from 1"},
      {"--roll-from 2 --roll-share 3/3 " + y, "--roll-share is 3/3"},
      {"--roll-from 4 " + y, "must lie in 1..3"},
      {"--roll-from 3 --window 4 " + y, "window of 4 days is longer"},
      {"--returns --tails t --roll-from 2023-01-01 " + series,
       "--roll-from is 2023-01-01, but the series' days run 2024-"},
      {"--returns --tails t --roll-from 2024-02-05 --roll-to 2024-01-02 " + series,
       "lies before the first"},
  };
  for (const auto& [args, words] : cases) {
    const outcome o = run_svmh(dir, args + " --roll-out " + dir.path + "/roll.csv");
    EXPECT_EQ(o.status, 2) << args << ": " << o.err;
    EXPECT_NE(o.err.find(words), std::string::npos) << args << ": " << o.err;
    EXPECT_FALSE(std::ifstream(dir.path + "/roll.csv").good()) << args;
  }
}

TEST(SvmhToolRoll, CompareIsTheLibrarysComparisonOfTheTables) {
  scratch_dir dir;
  const std::string series = dir.file("r.csv", returns_table(fixture_returns()));
  std::string normal_args = roll_args;
  normal_args.replace(normal_args.find("--tails t"), 9, "--tails normal");
  const outcome a = run_svmh(dir, normal_args + "--roll-out " + dir.path + "/a.csv " + series);
  const outcome b =
      run_svmh(dir, std::string(roll_args) + "--roll-out " + dir.path + "/b.csv " + series);
  ASSERT_EQ(a.status + b.status, 0) << a.err << b.err;
  const std::vector<roll_scores> models = {parse_roll_table(contents_of(dir.path + "/a.csv"), "a"),
                                           parse_roll_table(contents_of(dir.path + "/b.csv"), "b")};
  // The aligned table on standard output, the CSV in full to --compare-out
  // (to standard output in its place for "-").
  const std::string tables = dir.path + "/a.csv " + dir.path + "/b.csv";
  const outcome c = run_svmh(
      dir, "--compare --names 'normal,t 4' --compare-out " + dir.path + "/c.csv " + tables);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, comparison_table_text(models, {"normal", "t 4"}));
  EXPECT_EQ(contents_of(dir.path + "/c.csv"), comparison_table_csv(models, {"normal", "t 4"}));
  const outcome to_stdout = run_svmh(dir, "--compare --compare-out - " + tables);
  EXPECT_EQ(to_stdout.out,
            comparison_table_csv(models, {dir.path + "/a.csv", dir.path + "/b.csv"}));
  // Refused with nothing written: status 2 for bad input, 1 for a file that
  // cannot be written (found before the tables are read).
  const std::string kept = dir.file("kept.csv", "kept\n");
  const struct {
    std::string args, words;
    int status;
  } refused[] = {
      {"--compare " + dir.path + "/a.csv", "two tables of rolling forecasts at least", 2},
      {"--compare --names x " + tables, "1 names for 2", 2},
      {"--compare " + dir.path + "/a.csv " + series, "r.csv", 2},
      {"--names x " + series, "--names needs --compare", 2},
      {"--compare-out " + kept + " " + series, "--compare-out needs --compare", 2},
      {"--compare --compare-out " + dir.path + "/b.csv " + tables, "--compare-out", 2},
      {"--compare --compare-out " + dir.path + "/ " + tables, "Is a directory", 1},
      {"--compare --compare-out " + dir.path + "/no/c.csv " + tables, "No such file", 1},
      {"--compare --compare-out " + kept + " " + dir.path + "/a.csv " + series, "r.csv", 2},
  };
  for (const auto& r : refused) {
    const outcome o = run_svmh(dir, r.args);
    EXPECT_EQ(o.status, r.status) << r.args << ": " << o.err;
    EXPECT_NE(o.err.find(r.words), std::string::npos) << r.args << ": " << o.err;
    EXPECT_EQ(o.out, "") << r.args;
  }
  EXPECT_EQ(contents_of(kept), "kept\n");
  EXPECT_EQ(contents_of(dir.path + "/b.csv").substr(0, 6), "origin");
}
