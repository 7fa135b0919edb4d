// The svmh binary end to end: exit statuses, messages and files.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/draws_output.h>
#include <svmh/forecast.h>
#include <svmh/forecast_laws.h>
#include <svmh/result_tables.h>
#include <svmh/starting_values.h>
#include "file_support.h"
#include "test_support.h"
#include "tool_support.h"

using namespace svmh;

namespace {

// Runs the svmh tool as a shell command in a scratch folder and compares its exit status, its text
// on both streams and the bytes of its files with what they should be. The expected draws come
// either from the library, called in this process on the same series and settings, or from a
// second run of the tool that reaches the same chain another way, by its seed, its thread count or
// another form of input. Both rest on numbers written with enough digits to read back bit for bit,
// as series_text writes the generated series. Status 2 stands for refused input or options, 1 for
// a run or an output that fails. Temporaries carry "partial" in their names, so tests list the
// folder for that word to see what was left behind.
std::string series_text(int32_t T) {
  const arma::vec y = lcg_series(T, 5);
  std::string text;
  for (double v : y) {
    char line[40];
    // Seventeen significant digits bring a double back to the same bits, so the tool's series is
    // lcg_series itself and not a rounded copy. The longest such number takes 24 characters, which
    // with the newline and the closing zero byte fits well within 40.
    std::snprintf(line, sizeof line, "%.17g\n", v);
    text += line;
  }
  return text;
}

// No row passes --quiet, and the error text is compared whole: a progress line before the refusal,
// or a second message after it, would break the match.
TEST(SvmhTool, BadInputIsOneLineAndStatusTwoBeforeAnyProgress) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(20));
  const std::string empty = dir.file("empty.txt", "");
  // One file serves two rows. With --returns its second value is refused as return 2, without it
  // as y_t at t = 2, each under an id of its own; the file with a single value is used the same
  // way.
  const std::string nan_y = dir.file("nan.txt", "0.5\nnan\n");
  const std::string one = dir.file("one.txt", "0.25\n");
  // The message is held without the "svmh: " in front and the newline behind, which the loop adds.
  // The id must be the one and only id the run gives.
  struct row {
    std::string args;
    std::string message;
    const char* id;
  };
  // The numbers sit at the edges of the rules. 2147483648 is one more than the largest 32-bit
  // integer. For --phi01-init -0.3 the message works back from (phi+1)/2 = -0.3 to phi = 2 * -0.3
  // - 1 = -1.6. The $'1\r5' form is bash's quoting, which turns \r into a real carriage return
  // before the tool sees it; the message must show it as the two characters again, or it would
  // overwrite its own line on a terminal.
  const row rows[] = {
      {"--bogus 1 " + y, "unknown option --bogus (see --help)", "svmh:badArgument"},
      {"-x " + y, "unknown option -x (see --help)", "svmh:badArgument"},
      {"--iter abc " + y, "--iter 'abc' is not an integer", "svmh:badControl"},
      {"--iter 2.5 " + y, "--iter '2.5' is not an integer", "svmh:badControl"},
      {"--seed 2147483648 " + y, "--seed 2147483648 lies outside the 32-bit range",
       "svmh:badControl"},
      {"--k 1.5x " + y, "--k '1.5x' is not a number", "svmh:badSetting"},
      {"--k 0x10 " + y, "--k '0x10' is not a number", "svmh:badSetting"},
      {"--k $'1\\r5' " + y, "--k '1\\r5' is not a number",
       "svmh:badSetting"},  // a raw CR, shown escaped
      {"--settings 1,2,3 " + y, "--settings has 3 values, but needs 10", "svmh:badSettings"},
      {"--iter", "--iter needs a value", "svmh:badArgument"},
      {"--format xml " + y, "--format is 'xml', but must be csv or binary", "svmh:badArgument"},
      {"--threads 0 " + y, "--threads is 0, but must be a whole number from 1 to 1024",
       "svmh:badArgument"},
      {"--threads 2.5 " + y, "--threads '2.5' is not an integer", "svmh:badArgument"},
      {"--returns " + nan_y, "return 2 is nan, but every return must be finite",
       "svmh:nonFiniteReturns"},
      {"--returns " + one, "at least two returns are needed, but there is only 1",
       "svmh:badReturns"},
      {"", "no SERIES given (see --help)", "svmh:badArgument"},
      {dir.path + "/missing.txt",
       "cannot open " + dir.path + "/missing.txt: No such file or directory", "svmh:cannotRead"},
      {empty, "" + empty + " holds no observation", "svmh:badSeries"},
      {nan_y, "y_t at t = 2 is nan, but every y_t must be finite", "svmh:nonFiniteSeries"},
      {one, "y has 1 values, but a run needs at least 2", "svmh:shortSeries"},
      {"--thin 0 " + y, "--thin is 0, but must be >= 1", "svmh:badThin"},
      {"--iter 10 --burn 20 " + y, "--iter is 10, but must be >= --burn (20)",
       "svmh:burnExceedsIter"},
      {"--phi01-init -0.3 " + y,
       "settings slot 8 (phi01_init) is -0.3, but must be in (0, 1): it is (phi+1)/2, "
       "so the starting phi is -1.6",
       "svmh:badSetting"},
  };
  for (const row& r : rows) {
    const outcome o = run_svmh(dir, r.args);
    EXPECT_EQ(o.status, 2) << r.args;
    EXPECT_EQ(o.err, "svmh: " + r.message + "\n") << r.args;
    // Comparing with a list of one id checks the number of ids too, so a refusal reported twice
    // fails here.
    EXPECT_EQ(o.ids, std::vector<std::string>{r.id}) << r.args;
    EXPECT_EQ(o.out, "") << r.args;
  }
}

// With --iter 60, --burn 10 and --thin 5 the run stores (60 - 10) / 5 = 10 draws. No --params-out
// is given, so the parameters go to standard output and only the paths to a file.
TEST(SvmhTool, WritesTheSamplersDrawsExactlyWithLiveProgress) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(12));
  const outcome o = run_svmh(
      dir, "--iter 60 --burn 10 --thin 5 --seed 9 --paths-out " + dir.path + "/h.csv " + y);
  ASSERT_EQ(o.status, 0) << o.err;
  // Not a terminal: no carriage return, a line for the first report and at
  // each quarter after (one here, the run being shorter than a report's
  // interval).
  EXPECT_EQ(o.err, "svmh: iterations done 60/60\n");

  text_log log;
  arma::vec series(12);
  // The library's series is read back from the very text the tool was given, so both chains start
  // from the same doubles.
  std::istringstream lines(series_text(12));
  for (double& v : series) {
    lines >> v;
  }
  sampler_settings settings = typical_settings();
  // Without --mu-init the tool takes its starting mu from the series. The library call must do the
  // same: from another start the chain would differ from its first step.
  settings.mu_init = mu_init_from_series(series, settings.k);
  // The four numbers are iterations, burn-in, thinning and seed, in the order of the command line
  // above; a change to one place needs the same change in the other.
  const sampler_result want = run_sampler(series, settings, {60, 10, 5, 9}, text_sink_to(log));
  arma::mat params, paths;
  // The scratch folder's file "stdout" holds what the tool printed. The option with_header makes
  // Armadillo take the first line as names, not as a row of numbers. A failed load stops the test,
  // since there would be nothing to compare.
  ASSERT_TRUE(params.load(arma::csv_name(dir.path + "/stdout", arma::csv_opts::with_header)));
  ASSERT_TRUE(paths.load(arma::csv_name(dir.path + "/h.csv", arma::csv_opts::with_header)));
  EXPECT_TRUE(same_bits(params, want.param_draws));
  EXPECT_TRUE(same_bits(paths, want.path_draws));
  EXPECT_EQ(o.out.substr(0, 13), "phi,mu,sigma\n");
  // The matrices were compared as numbers; this compares the file as text, so the header, the
  // separators and the way numbers are written must also be those of draws_csv.
  EXPECT_EQ(contents_of(dir.path + "/h.csv"), draws_csv(path_header(12), want.path_draws));
  EXPECT_EQ(contents_of(dir.path + "/h.csv").substr(0, 36), "h_1,h_2,h_3,h_4,h_5,h_6,h_7,h_8,h_9,");
}

// The run is meant to fail after it has started, so it shows what happens to outputs that are
// already under way: the parameters go to a name that holds an older file, the paths to a name
// that does not exist yet.
TEST(SvmhTool, FailedRunExitsOneAndLeavesNoFileAndNoneReplaced) {
  scratch_dir dir;
  std::ifstream dax(SVMH_DAX_SERIES);
  std::string line, first_200;
  for (int t = 0; t < 200 && std::getline(dax, line); ++t) {
    // The line is copied as text and not parsed, so the tool reads the first 200 values just as
    // they stand in the bundled series.
    first_200 += line + "\n";
  }
  const std::string y = dir.file("y.txt", first_200);
  const std::string earlier = dir.file("params.csv", "phi,mu,sigma\n0.9,0,0.1\n");
  // A start at phi = -0.4 with mu below the data: no proposal for phi falls
  // inside (0, 1), and the bounded search for one ends the run.
  const outcome o = run_svmh(dir,
                             "--quiet --iter 5 --burn 0 --phi01-init 0.3 --mu-init 0 "
                             "--params-out " +
                                 earlier + " --paths-out " + dir.path + "/h.csv " + y);
  EXPECT_EQ(o.status, 1);
  // Only the start of the message is looked for, as it goes on after the count of proposals.
  EXPECT_NE(o.err.find("svmh: run failed: draw_phi: 100000000 consecutive proposals"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(contents_of(earlier), "phi,mu,sigma\n0.9,0,0.1\n");
  EXPECT_EQ(std::system(("test ! -e " + dir.path + "/h.csv").c_str()), 0);
  // grep -q exits with 0 when it finds a name, so the comparison must come out false: no temporary
  // is left in the folder.
  EXPECT_EQ(std::system(("ls " + dir.path + " | grep -q partial").c_str()) == 0, false);
}

// The two paths fail for different reasons, a folder that does not exist and a plain file used as
// if it were a folder, and the system's own words must reach the user. Progress is not silenced
// here, so an exact match of standard error also shows that the refusal came before any iteration
// was reported.
TEST(SvmhTool, UnwritableOutputIsStatusOneBeforeTheRun) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(20));
  const std::string not_a_dir = dir.file("plain", "x");
  struct row {
    std::string args;
    std::string message;
  };
  const row rows[] = {
      {"--params-out " + dir.path + "/missing/p.csv " + y,
       "svmh: cannot write " + dir.path + "/missing/p.csv: No such file or directory\n"},
      {"--paths-out " + not_a_dir + "/h.csv " + y,
       "svmh: cannot write " + not_a_dir + "/h.csv: Not a directory\n"},
  };
  for (const row& r : rows) {
    const outcome o = run_svmh(dir, r.args);
    EXPECT_EQ(o.status, 1) << r.args;
    EXPECT_EQ(o.err, r.message) << r.args;
  }
}

// Two ways for a write to fail after the output was opened without trouble, which a check of the
// name beforehand cannot catch.
TEST(SvmhTool, FullDiskOrFileSizeLimitIsStatusOneAndKeepsTheEarlierFile) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(50));
  // Linux's /dev/full opens like any file and answers a write with "No space left on device". The
  // parameter draws go there, as no --params-out is given.
  const outcome full = run_script(dir, "\"$SVMH\" --quiet --iter 20 --burn 0 " + y + " >/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "svmh: cannot write standard output: No space left on device\n");

  const std::string earlier = dir.file("h.csv", "h_0\n1\n");
  // A 4 KiB file-size limit: the paths of 200 draws of 50 points do not fit.
  const outcome limited =
      run_script(dir, "(ulimit -f 4; exec \"$SVMH\" --quiet --iter 200 --burn 0 --params-out " +
                          dir.path + "/p.csv --paths-out " + earlier + " " + y + ")");
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "svmh: cannot write " + earlier + ": File too large\n");
  EXPECT_EQ(contents_of(earlier), "h_0\n1\n");
  // The parameters must not appear either, although it is the paths that the message names: the
  // two outputs stand or fall together.
  EXPECT_EQ(std::system(("test ! -e " + dir.path + "/p.csv").c_str()), 0);
  EXPECT_NE(std::system(("ls " + dir.path + " | grep -q partial").c_str()), 0);
}

// A shell reports a process ended by signal n as status 128 + n, so SIGINT gives 130 and SIGTERM
// 143. The test needs that status as well as a clean folder: a tool that removed its temporaries
// and then left with a plain exit code would fail.
TEST(SvmhTool, InterruptedRunLeavesNoPartialFileAndNoneReplaced) {
  // (SIGQUIT is left out: a shell starts background jobs with it ignored, and
  // an ignored signal stays ignored.) A signal that is missed fails, not hangs.
  const std::pair<const char*, int> signals[] = {{"INT", 2},   {"TERM", 15}, {"HUP", 1},
                                                 {"USR1", 10}, {"ALRM", 14}, {"XCPU", 24}};
  for (const auto& [signal, number] : signals) {
    scratch_dir dir;
    const std::string y = dir.file("y.txt", series_text(500));
    const std::string earlier = dir.file("p.csv", "phi,mu,sigma\n0.9,0,0.1\n");
    // The run is far too long to end by itself, and half a second lets it start before the signal
    // is sent. If the signal does nothing, the watchdog kills the tool after 20 seconds and the
    // status becomes 128 + 9 = 137, which matches no row. The status is saved before the watchdog
    // is stopped, because that kill would overwrite $?.
    const outcome o =
        run_script(dir, "\"$SVMH\" --quiet --iter 100000000 --thin 100000 --params-out " + earlier +
                            " --paths-out " + dir.path + "/h.csv " + y +
                            " & pid=$!; (sleep 20; kill -KILL $pid) 2>/dev/null & watchdog=$!; "
                            "sleep 0.5; kill -" +
                            signal + " $pid; wait $pid; status=$?; kill $watchdog; exit $status");
    EXPECT_EQ(o.status, 128 + number) << signal;
    EXPECT_EQ(contents_of(earlier), "phi,mu,sigma\n0.9,0,0.1\n") << signal;
    EXPECT_EQ(std::system(("test ! -e " + dir.path + "/h.csv").c_str()), 0) << signal;
    EXPECT_NE(std::system(("ls " + dir.path + " | grep -q partial").c_str()), 0) << signal;
  }
  // A file of paths for each of many chains (more than a block of the
  // registry of temporaries holds): every temporary is removed.
  {
    scratch_dir dir;
    const std::string y = dir.file("y.txt", series_text(300));
    // Twenty chains have a file of paths each, and with the parameters' file that makes 21
    // temporaries. The loop waits until all 21 are in the folder, so the signal finds every one of
    // them registered or just being made, and not a run that is still opening its files.
    const outcome o = run_script(
        dir, "\"$SVMH\" --quiet --chains 20 --iter 100000000 --thin 100000 --paths-out " +
                 dir.path + "/h.csv --params-out " + dir.path + "/p.csv " + y +
                 " & pid=$!; (sleep 20; kill -KILL $pid) 2>/dev/null & watchdog=$!; "
                 "while [ $(ls " +
                 dir.path +
                 " | grep -c partial) -lt 21 ]; do sleep 0.05; done; kill -INT $pid; "
                 "wait $pid; status=$?; kill $watchdog; exit $status");
    EXPECT_EQ(o.status, 130);
    // The pattern also takes "chain", as the finished files of paths would be named h.chain1.csv
    // and so on: neither a temporary nor a final file may be there.
    EXPECT_NE(std::system(("ls " + dir.path + " | grep -q 'partial\\|chain'").c_str()), 0);
  }
  // A reader that goes away: the next write raises SIGPIPE.
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(200));
  // head leaves after the first line, the header. The 4000 rows of three numbers, at some 20
  // characters a number, come to about 240 KB, more than the 64 KiB a Linux pipe holds by default,
  // so the tool is still writing when its reader is gone. PIPESTATUS[0] is the tool's own status
  // and not that of head: 128 + 13 = 141 for SIGPIPE.
  const outcome piped =
      run_script(dir, "\"$SVMH\" --quiet --iter 4000 --burn 0 --thin 1 --paths-out " + dir.path +
                          "/h.csv " + y + " | head -1; echo \"${PIPESTATUS[0]}\"");
  EXPECT_EQ(piped.out, "phi,mu,sigma\n141\n");
  EXPECT_EQ(std::system(("test ! -e " + dir.path + "/h.csv").c_str()), 0);
  EXPECT_NE(std::system(("ls " + dir.path + " | grep -q partial").c_str()), 0);
}

// Where each output goes: all outputs appear together or none does; devices,
// FIFOs and pipes are written in place; a symlink's target is replaced; "-" is
// standard output; two outputs naming one file, or the input, are refused.
TEST(SvmhTool, OutputsGoWhereTheirNamesPointAllOrNone) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(30));
  const std::string d = dir.path;
  // Forty iterations with no burn-in and every fourth one kept give 10 draws. A complete file
  // therefore has 11 lines with its header, the number that the checks below count.
  const std::string run = "\"$SVMH\" --quiet --iter 40 --burn 0 --thin 4 ";
  // The check runs in a shell of its own once the script has ended, so it looks at the folder as
  // the tool left it.
  struct row {
    std::string what, script;
    int status;
    std::string out, err;  // err: its start
    std::string check;     // a shell test that must hold afterwards
  };
  // Linux file systems commonly allow 255 bytes in a name. At 254 the output's own name still
  // fits, but a temporary name made by adding to it would not, so the tool has to shorten it.
  const std::string name_254(254, 'n');
  // Some rows need their setting kept as it is. In the first, the parameters could be written but
  // the paths' name is a folder, so the older p.csv must survive. For the device, test -c shows
  // that /dev/null is still a device and was not replaced by a plain file. The shell does not wait
  // for the command inside >( ), so a short sleep lets wc finish before its count is read.
  const row rows[] = {
      {"a later output that cannot be written",
       "echo OLD > " + d + "/p.csv; mkdir " + d + "/h.csv; " + run + "--params-out " + d +
           "/p.csv --paths-out " + d + "/h.csv " + y,
       1, "", "svmh: cannot write " + d + "/h.csv: Is a directory\n",
       "test \"$(cat " + d + "/p.csv)\" = OLD"},
      {"a device", run + "--params-out /dev/null --paths-out /dev/null " + y, 0, "", "",
       "test -c /dev/null"},
      {"a pipe by process substitution",
       run + "--params-out >(wc -l > " + d + "/count) " + y + "; sleep 0.3", 0, "", "",
       "test \"$(cat " + d + "/count)\" = 11"},
      {"a symlink",
       "echo OLD > " + d + "/target.csv; ln -sf target.csv " + d + "/link.csv; " + run +
           "--params-out " + d + "/link.csv " + y,
       0, "", "", "test -L " + d + "/link.csv && test $(wc -l < " + d + "/target.csv) = 11"},
      {"paths to standard output", run + "--params-out " + d + "/p2.csv --paths-out - " + y, 0, "",
       "", "true"},
      {"the same file twice",
       run + "--params-out " + d + "/same.csv --paths-out " + d + "/same.csv " + y, 2, "",
       "svmh: --params-out and --paths-out name the same file (", "test ! -e " + d + "/same.csv"},
      {"the same file by two names",
       "touch " + d + "/one.csv; ln -sf one.csv " + d + "/two.csv; " + run + "--params-out " + d +
           "/one.csv --paths-out " + d + "/two.csv " + y,
       2, "", "svmh: --params-out and --paths-out name the same file (", "true"},
      {"both to standard output", run + "--paths-out - " + y, 2, "",
       "svmh: the parameter draws (standard output) and --paths-out name the same file (standard "
       "output)",
       "true"},
      {"the input as output", run + "--paths-out " + y + " " + y, 2, "",
       "svmh: --paths-out would replace the input series " + y, "test $(wc -l < " + y + ") = 30"},
      {"a name of 254 characters", run + "--params-out " + d + "/" + name_254 + " " + y, 0, "", "",
       "test -s " + d + "/" + name_254},
  };
  for (const row& r : rows) {
    const outcome o = run_script(dir, r.script);
    EXPECT_EQ(o.status, r.status) << r.what << ": " << o.err;
    // The message is compared up to the length of the expected text, since some rows give only its
    // beginning.
    EXPECT_EQ(o.err.substr(0, r.err.size()), r.err) << r.what;
    // A run that succeeds may print its draws, so standard output is compared only where the run
    // is refused or fails, and there it must be empty.
    if (r.status != 0) {
      EXPECT_EQ(o.out, r.out) << r.what;
    }
    EXPECT_EQ(run_script(dir, r.check).status, 0) << r.what;
    EXPECT_NE(std::system(("ls " + d + " | grep -q partial").c_str()), 0) << r.what;
  }
  // "-" for the paths: they are what standard output holds.
  const outcome paths = run_script(dir, run + "--params-out " + d + "/p3.csv --paths-out - " + y);
  EXPECT_EQ(paths.out.substr(0, 8), "h_1,h_2,");
}

// The paths are written as they are made; in either format, into a file or a
// pipe, the bytes are those of the whole matrix written at once.
TEST(SvmhTool, StreamedPathsHaveTheBytesOfTheWholeMatrix) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(3000));  // 174 rows a binary block
  const std::string d = dir.path;
  const std::string run = "\"$SVMH\" --quiet --iter 450 --burn 50 --thin 1 --params-out " + d;
  // The steps are joined by && so that the first failure gives the status, cmp's among them, which
  // is not 0 when the file and the piped copy differ. The sleep gives cat time to empty the pipe
  // before the two are compared.
  const outcome o =
      run_script(dir, run + "/p1.csv --format binary --paths-out " + d + "/h.bin " + y + " && " +
                          run + "/p2.csv --format binary --paths-out >(cat > " + d +
                          "/piped.bin) " + y + " && sleep 0.3 && cmp " + d + "/h.bin " + d +
                          "/piped.bin && " + run + "/p3.csv --paths-out " + d + "/h.csv " + y);
  ASSERT_EQ(o.status, 0) << o.err << o.out;
  // 400 rows of 3000 doubles take 8 * 400 * 3000 = 9600000 bytes, and the file has 24 more before
  // them: 9600024 in all.
  EXPECT_EQ(contents_of(d + "/h.bin").size(), 24u + 8u * 400 * 3000);
  arma::mat paths;
  ASSERT_TRUE(paths.load(arma::csv_name(d + "/h.csv", arma::csv_opts::with_header)));
  // The paths are read back from the file and written again in one piece. The bytes can agree only
  // if each number survives the way through text, and if the streamed rows carry the same
  // separators and line ends.
  EXPECT_EQ(contents_of(d + "/h.csv"), draws_csv(path_header(3000), paths));
}

// Too large a run, a lost summary, and a summary of nothing.
TEST(SvmhTool, SizesAndSummariesAreReportedHonestly) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(30));
  // The paths alone would take 2147483647 draws of 30 points at 8 bytes, about 515 GB, so the run
  // has to be refused by its size and not by trying to get the memory.
  const outcome huge =
      run_svmh(dir, "--quiet --iter 2147483647 --burn 0 --thin 1 --params-out " + dir.path +
                        "/keep.csv --paths-out " + dir.path + "/h.csv " + y);
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err.substr(0, 47), "svmh: run refused: the results of 2147483647 st");
  // The first newline is the last character, so the refusal is a single line.
  EXPECT_EQ(huge.err.find('\n'), huge.err.size() - 1);
  // grep -v takes away the series and the files the test's own shell commands leave in the folder.
  // What remains would be an output or a temporary of the refused run, and test -z asks for
  // nothing.
  EXPECT_EQ(std::system(("test -z \"$(ls " + dir.path +
                         " | grep -v -e y.txt -e script.sh "
                         "-e stdout -e stderr)\"")
                            .c_str()),
            0);

  // The draws go to a file and only the summary to the full device, so the failure is the
  // summary's alone and its message must say so.
  const outcome full = run_script(dir,
                                  "\"$SVMH\" --quiet --iter 40 --burn 0 --summary "
                                  "--params-out " +
                                      dir.path + "/p.csv " + y + " > /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "svmh: cannot write the summary to standard output: No space left on device\n");

  // With --iter equal to --burn no draw is kept. That is a valid run with status 0, and the
  // summary must say that it has nothing to work on instead of printing a table of empty
  // quantiles.
  const outcome none = run_svmh(
      dir, "--quiet --iter 100 --burn 100 --summary --params-out " + dir.path + "/p0.csv " + y);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "no draws were stored (n_keep = 0), so there is nothing to summarise\n");
}

TEST(SvmhTool, ReturnsAndSummary) {
  scratch_dir dir;
  std::string returns;
  for (int t = 0; t < 80; ++t) {
    // The remainder runs over 0 to 16, so the returns lie between -2 and 2 in steps of 0.25, which
    // six decimals hold exactly. At t = 14, 518 % 17 is 8 and the return is 0.
    returns += std::to_string(((t * 37) % 17 - 8) / 4.0) + "\n";  // zero returns included
  }
  const std::string r = dir.file("r.txt", returns);
  const outcome o = run_svmh(dir,
                             "--quiet --returns --summary --iter 300 --burn 100 --thin 1 "
                             "--params-out " +
                                 dir.path + "/p.csv " + r);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, 8), "quantity");
  // The first, a middle and the last day stand for the volatilities of the 80 returns. The newline
  // before and the space after make the name the whole first field of a line, so a match inside a
  // longer name does not count.
  for (const char* name : {"phi", "mu", "sigma", "vol(1)", "vol(40)", "vol(80)"}) {
    EXPECT_NE(o.out.find(std::string("\n") + name + " "), std::string::npos) << name;
  }
}

// Where the data lie far from the start, points never move; the default start
// from the series avoids it, and the warning names the points that stay.
TEST(SvmhTool, StartsFromTheDataAndWarnsOfPointsThatNeverMove) {
  scratch_dir dir;
  const arma::vec base = lcg_series(300, 5);
  auto file_of = [&](const std::string& name, const arma::vec& y) {
    std::string text;
    for (double v : y) {
      text += std::to_string(v) + "\n";
    }
    return dir.file(name, text);
  };
  arma::vec crash = base;
  // Armadillo counts from 0 and the tool's messages from 1, so element 150 is the point that the
  // warning names as t = 151.
  crash(150) += 25;  // one observation far above its neighbours' level
  struct row {
    std::string what, args, warning;  // warning: a part of it, or "" for none
  };
  // The first two rows use the same series, 12 above its usual level, and differ only in --mu-init
  // 0. That sets the start far below the data and leaves points where they began, while the
  // default start gives no warning. In the third row the level is right and a single value stands
  // out, so just that point is named.
  const row rows[] = {
      {"far above the default start", file_of("high.txt", base + 12), ""},
      {"far above, started at 0", "--mu-init 0 " + file_of("high0.txt", base + 12),
       " of 300 points of the path never moved in the stored draws (t = 1, 2, 3, 4, 5, 6, "},
      {"one extreme observation", file_of("crash.txt", crash),
       "svmh: warning: 1 of 300 points of the path never moved in the stored draws (t = 151): "},
  };
  for (const row& r : rows) {
    const outcome o =
        run_svmh(dir, "--quiet --iter 400 --burn 100 --thin 10 --params-out " + dir.path +
                          "/p.csv --paths-out " + dir.path + "/h.csv " + r.args);
    ASSERT_EQ(o.status, 0) << r.what << ": " << o.err;
    if (r.warning.empty()) {
      EXPECT_EQ(o.err, "") << r.what;
    } else {
      EXPECT_EQ(o.err.substr(0, 15), "svmh: warning: ") << r.what;
      EXPECT_NE(o.err.find(r.warning), std::string::npos) << r.what << ": " << o.err;
      // Many points may be frozen, yet the message has one newline, at its end.
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << r.what;  // one line
    }
  }
}

TEST(SvmhTool, HelpDocumentsEveryOption) {
  scratch_dir dir;
  const outcome o = run_svmh(dir, "--help");
  EXPECT_EQ(o.status, 0);
  // The space after "--k" matters: without it the text of --kernel would satisfy the search and a
  // missing entry for --k would pass.
  for (const char* option :
       {"SERIES",    "--settings",    "--k ",           "--phi-a",       "--phi-b",
        "--mu-mean", "--mu-var",      "--sigma2-shape", "--sigma2-rate", "--phi01-init",
        "--mu-init", "--sigma2-init", "--iter",         "--burn",        "--thin",
        "--seed",    "--params-out",  "--paths-out",    "--format",      "--quiet",
        "--returns", "--summary",     "--threads",      "--help"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
}

}  // namespace

// Several chains in one process are the runs of their seeds, bit for bit.
TEST(SvmhTool, ChainsInThreadsAreTheSingleRunsOfTheirSeeds) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(60));
  const std::string run = "--quiet --iter 300 --burn 50 --thin 2 ";
  const outcome many =
      run_svmh(dir, run + "--seed 7 --chains 3 --summary --params-out " + dir.path +
                        "/p.csv --paths-out " + dir.path + "/h.csv " + y);
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_NE(many.out.find("rhat ess_bulk ess_tail"), std::string::npos) << many.out;
  const std::string params = contents_of(dir.path + "/p.csv");
  ASSERT_EQ(params.substr(0, 19), "chain,phi,mu,sigma\n");
  for (int i = 1; i <= 3; ++i) {
    const std::string seed = std::to_string(6 + i);
    const outcome one = run_svmh(dir, run + "--seed " + seed + " --params-out " + dir.path +
                                          "/p1.csv --paths-out " + dir.path + "/h1.csv " + y);
    ASSERT_EQ(one.status, 0) << one.err;
    // Every chain has a file of paths of its own, with ".chain" and its number set before the
    // extension: h.csv becomes h.chain1.csv.
    EXPECT_EQ(contents_of(dir.path + "/h.chain" + std::to_string(i) + ".csv"),
              contents_of(dir.path + "/h1.csv"));
    std::string rows;  // chain i's rows of p.csv without the chain column
    std::istringstream lines(params);
    std::string line;
    while (std::getline(lines, line)) {
      // The first two characters are the chain's number and a comma, which holds as long as the
      // numbers have one digit. The header starts with "ch" and so matches no chain. Dropping the
      // two characters leaves the line as the single run writes it.
      if (line.compare(0, 2, std::to_string(i) + ",") == 0) {
        rows += line.substr(2) + "\n";
      }
    }
    EXPECT_EQ("phi,mu,sigma\n" + rows, contents_of(dir.path + "/p1.csv")) << i;
  }
  // The second chain would need seed 2147483648, one past the 32-bit range; the run must be
  // refused and not wrap round to a negative seed.
  EXPECT_EQ(run_svmh(dir, "--chains 2 --seed 2147483647 " + y).err,
            "svmh: --seed 2147483647 with --chains 2 gives seeds above the 32-bit range\n");
  // Two chains make two files of paths, which cannot share standard output.
  EXPECT_EQ(run_svmh(dir, "--chains 2 --paths-out - " + y).status, 2);
  // A folder is no name to make the chains' files from: nothing is written in it.
  ASSERT_EQ(std::system(("mkdir " + dir.path + "/out").c_str()), 0);
  for (const std::string chains : {"1", "2"}) {
    // Four spellings of a name that is no file: an existing folder with and without its last
    // slash, a folder that does not exist, and the scratch folder itself. One chain and two must
    // give the same message, though only with two are names made from the one given.
    for (const std::string folder : {"/out", "/out/", "/missing/", "/."}) {
      const outcome o = run_svmh(dir, run + "--chains " + chains + " --params-out " + dir.path +
                                          "/p.csv --paths-out " + dir.path + folder + " " + y);
      EXPECT_EQ(o.status, 1) << chains << folder;
      EXPECT_EQ(o.err, "svmh: cannot write " + dir.path + folder + ": Is a directory\n")
          << chains << folder;
    }
  }
  // ls -A lists hidden names too, so a file whose name begins with a dot would also be found.
  EXPECT_EQ(std::system(("test -z \"$(ls -A " + dir.path + "/out)\"").c_str()), 0);
}

// The block kernel's path step on any number of threads gives the draws of
// one thread, bit for bit: one chain, chains sharing the threads, the model
// on the returns; the single kernel's sweep takes no threads and is unmoved.
TEST(SvmhTool, ThreadsLeaveEveryChainsDrawsAsOnOneThread) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(400));
  const std::string run = "--quiet --iter 60 --burn 10 --thin 2 --params-out " + dir.path +
                          "/p.csv --paths-out " + dir.path + "/h.csv ";
  // The first three runs use the path step that shares its work among threads. The last uses the
  // single kernel, where --threads must be accepted and change nothing.
  const std::string runs[] = {"--kernel block --seed 3 " + y, "--kernel block --chains 2 " + y,
                              "--returns --tails t --mean constant " + y, "--kernel single " + y};
  for (const std::string& args : runs) {
    const outcome alone = run_svmh(dir, run + "--threads 1 " + args);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const bool chains = args.find("--chains 2") != std::string::npos;
    // With two chains there is no h.csv from this run, and one left by an earlier run is still in
    // the folder. The second chain's file is taken instead, as reading h.csv would compare an old
    // file with itself.
    const std::string h = dir.path + (chains ? "/h.chain2.csv" : "/h.csv");
    // The files are read into memory before the loop, because the runs on more threads write to
    // the same names.
    const std::string params = contents_of(dir.path + "/p.csv"), paths = contents_of(h);
    // The run keeps (60 - 10) / 2 = 25 draws of 400 points. A file above 120000 characters shows
    // that real paths were written, so the comparisons below are not between two empty files.
    ASSERT_GT(paths.size(), 400u * 30 * 10) << args;
    for (const char* threads : {"4", "8"}) {
      const outcome o = run_svmh(dir, run + "--threads " + threads + " " + args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(contents_of(dir.path + "/p.csv"), params) << threads << " threads: " << args;
      EXPECT_EQ(contents_of(h), paths) << threads << " threads: " << args;
    }
  }
}

// The forecast and the volatility table of a tiny run are those of the run's
// own draws: the stacked chains' parameters and last points forecast with the
// forecast's seed (~seed by default), and the quantiles over every chain's
// paths; an odd number of draws a chain (15), and each chain's file of paths
// that of the run alone with its seed.
TEST(SvmhTool, ForecastAndVolatilityTablesAreThoseOfTheRunsOwnDraws) {
  scratch_dir dir;
  const std::string y = dir.file("y.txt", series_text(25));
  const std::string d = dir.path;
  const std::string run = "--quiet --seed 4 --iter 81 --burn 20 --thin 4 ";
  // The seed_used field is the seed the library call needs. Where no --predict-seed is given it is
  // the complement of the run's seed, ~4 = -5, so that the forecast does not repeat the chain's
  // own random numbers.
  struct row {
    int chains;
    std::string predict_seed;  // "" for the default
    int32_t seed_used;
  };
  const row rows[] = {{2, "--predict-seed 11 ", 11}, {1, "", ~int32_t{4}}, {3, "", ~int32_t{4}}};
  for (const row& r : rows) {
    const std::string chains = std::to_string(r.chains);
    const outcome o =
        run_svmh(dir, run + "--chains " + chains + " --params-out " + d + "/p.csv --paths-out " +
                          d + "/h.csv --predict 3 " + r.predict_seed + "--predict-out " + d +
                          "/f.csv --predict-draws " + d + "/fd.csv --vol-out " + d +
                          "/v.csv --annualize 252 " + y);
    ASSERT_EQ(o.status, 0) << o.err;
    arma::mat p;
    ASSERT_TRUE(p.load(arma::csv_name(d + "/p.csv", arma::csv_opts::with_header)));
    ASSERT_EQ(p.n_rows, 15u * r.chains);
    // With several chains the file starts with a column for the chain's number; columns 1 to 3 are
    // then phi, mu and sigma, the shape a single chain's file has from the start.
    const arma::mat params = r.chains == 1 ? p : arma::mat(p.cols(1, 3));
    std::vector<arma::mat> paths(static_cast<std::size_t>(r.chains));
    arma::vec last;
    for (int i = 0; i < r.chains; ++i) {
      const std::string file =
          r.chains == 1 ? d + "/h.csv" : d + "/h.chain" + std::to_string(i + 1) + ".csv";
      arma::mat& h = paths[static_cast<std::size_t>(i)];
      ASSERT_TRUE(h.load(arma::csv_name(file, arma::csv_opts::with_header))) << file;
      ASSERT_EQ(h.n_rows, 15u);
      // The last points are joined chain by chain, the order in which the rows of p.csv are
      // stacked. Element j of last and row j of params then belong to the same draw; another order
      // would pair a path's end with another draw's parameters.
      last = arma::join_cols(last, h.col(h.n_cols - 1));
    }
    const forecast_draws f = draw_forecasts(params, last, 3, typical_settings().k, r.seed_used);
    EXPECT_EQ(contents_of(d + "/fd.csv"), draws_csv(forecast_header(3), f.h)) << chains;
    // The forecast of the demeaned return's value at risk from the draws' chi laws.
    forecast_table table = forecast_quantiles(f, 252);
    // The risk part is added to the table by hand, as forecast_quantiles does not fill it here.
    // The two levels give the columns var_0.01 to es_0.05 of the file.
    table.risk = forecast_tails(f, params, predictive_family::chi_return, typical_settings().k,
                                {0.01, 0.05});
    EXPECT_EQ(contents_of(d + "/f.csv"), forecast_table_csv(table)) << chains;
    std::vector<const arma::mat*> all;
    for (const arma::mat& h : paths) {
      // The pointers stay valid because paths got its full size when it was made and does not grow
      // afterwards.
      all.push_back(&h);
    }
    EXPECT_EQ(contents_of(d + "/v.csv"), volatility_table_csv(all, {}, 252)) << chains;
    // The last chain's file is the run alone with its seed.
    const std::string seed = std::to_string(4 + r.chains - 1);
    ASSERT_EQ(
        run_svmh(dir, "--quiet --seed " + seed + " --iter 81 --burn 20 --thin 4 --params-out " + d +
                          "/p1.csv --paths-out " + d + "/h1.csv " + y)
            .status,
        0);
    const std::string last_file = r.chains == 1 ? d + "/h.csv" : d + "/h.chain" + chains + ".csv";
    EXPECT_EQ(contents_of(last_file), contents_of(d + "/h1.csv")) << chains;
  }
}

// Points that never moved: one warning for all chains, by date where the
// series has dates, naming the block kernel.
TEST(SvmhTool, FrozenPointsAreReportedOnceByDate) {
  scratch_dir dir;
  std::string table = "date,close\n";
  double price = 100;
  for (int t = 0; t < 80; ++t) {
    // The ordinary steps move the log price by at most 8/400 = 0.02. At t = 40 the step is -7/400
    // + 0.3 = 0.2825, some fourteen times as much.
    price *= std::exp(((t * 37) % 17 - 8) / 400.0 + (t == 40 ? 0.3 : 0));  // a crash day
    char line[80];
    // Months of 28 days make every date a real one and keep the dates in order: t = 40 is
    // 2021-02-13.
    std::snprintf(line, sizeof line, "2021-%02d-%02d,%.17g\n", t / 28 + 1, t % 28 + 1, price);
    table += line;
  }
  const std::string prices = dir.file("prices.csv", table);
  const outcome o = run_svmh(dir,
                             "--quiet --prices --chains 3 --iter 30 --burn 0 --thin 1 "
                             "--summary --params-out " +
                                 dir.path + "/p.csv " + prices);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string warning = "svmh: warning: ";
  // The warning opens the text, and the search that starts at position 1 finds no second one,
  // although three chains may each have frozen points.
  ASSERT_EQ(o.err.find(warning), 0u) << o.err;
  EXPECT_EQ(o.err.find(warning, 1), std::string::npos) << o.err;  // once, for all chains
  EXPECT_NE(o.err.find("never moved in the stored draws (on 2021-"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("the block kernel (--kernel block) moves it\n"), std::string::npos);
}

// From a price table to the volatility and forecast tables, dates carried.
TEST(SvmhTool, PricesInATableGiveVolatilityAndForecastTables) {
  scratch_dir dir;
  std::string table = "Date,Close,Volume\n";
  double price = 100;
  for (int t = 0; t < 60; ++t) {
    price *= std::exp(((t * 37) % 17 - 8) / 400.0);
    char line[80];
    std::snprintf(line, sizeof line, "2020-%02d-%02d,%.17g,%d\n", 3 + t / 28, t % 28 + 1, price, t);
    table += line;
  }
  const std::string prices = dir.file("prices.csv", table);
  const outcome o =
      run_svmh(dir,
               "--quiet --prices --column close --iter 300 --burn 100 --thin 1 "
               "--annualize 252 --predict 4 --predict-out " +
                   dir.path + "/f.csv --predict-draws " + dir.path + "/fd.csv --vol-out " +
                   dir.path + "/v.csv --params-out " + dir.path + "/p.csv " + prices);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string vol = contents_of(dir.path + "/v.csv");
  EXPECT_EQ(vol.substr(0, 37), "date,vol_q05,vol_q50,vol_q95\n2020-03-");
  EXPECT_EQ(std::count(vol.begin(), vol.end(), '\n'), 60);  // header and 59 returns
  const std::string f = contents_of(dir.path + "/f.csv");
  EXPECT_EQ(f.substr(0, f.find('\n')),
            "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95,var_0.01,es_0.01,"
            "var_0.05,es_0.05");
  // One header line and a line for each of the four days ahead.
  EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 5);
  const std::string fd = contents_of(dir.path + "/fd.csv");
  EXPECT_EQ(fd.substr(0, fd.find('\n')), "h_T+1,h_T+2,h_T+3,h_T+4");
  // One header line and a row for each of the (300 - 100) / 1 = 200 stored draws.
  EXPECT_EQ(std::count(fd.begin(), fd.end(), '\n'), 201);
  // The forecast has its own stream: the chain is the run without it.
  const outcome plain =
      run_svmh(dir, "--quiet --prices --column close --iter 300 --burn 100 --thin 1 --params-out " +
                        dir.path + "/p0.csv " + prices);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // If the forecast took its random numbers from the chain's generator, the two files of
  // parameters could still agree for one chain that ends first, but not if any were drawn on the
  // way.
  EXPECT_EQ(contents_of(dir.path + "/p.csv"), contents_of(dir.path + "/p0.csv"));
  // The bundled series is what --prices makes of the bundled prices.
  const std::string run = "--quiet --iter 200 --burn 0 --thin 1 --params-out ";
  ASSERT_EQ(run_svmh(dir, "--prices --column dax " + run + dir.path + "/from_prices.csv " +
                              shell_quoted(SVMH_PRICES))
                .status,
            0);
  ASSERT_EQ(run_svmh(dir, run + dir.path + "/from_y.csv " + shell_quoted(SVMH_DAX_SERIES)).status,
            0);
  EXPECT_EQ(contents_of(dir.path + "/from_prices.csv"), contents_of(dir.path + "/from_y.csv"));
  // With two columns besides the dates there is no single choice, so the tool lists the names it
  // found and asks; it does not fall back on the first.
  EXPECT_EQ(run_svmh(dir, "--prices " + prices).err,
            "svmh: " + prices +
                " has columns Date, Close, Volume: choose the series with --column NAME\n");
  EXPECT_EQ(run_svmh(dir, "--predict-out x.csv " + prices).status, 2);
}

// A first price that is no positive number is refused before anything runs:
// a text by its line and column, a number by its place among the prices.
TEST(SvmhTool, ABadFirstPriceIsRefusedNamingWhereItIs) {
  scratch_dir dir;
  const std::pair<std::string, std::string> rows[] = {
      {"0", "--prices: price 1 is 0, but every price must be a positive number"},
      {"-5", "--prices: price 1 is -5, but every price must be a positive number"},
      {"nan", "--prices: price 1 is nan, but every price must be a positive number"},
      {"-inf", "--prices: price 1 is -inf, but every price must be a positive number"},
      {"abc", "line 2 column DAX 'abc' is not a number"},
      {"", "line 2 column DAX is empty, but must be a number"},
  };
  for (const auto& [first, message] : rows) {
    const std::string prices =
        dir.file("p.csv", "date,DAX\n2020-01-01," + first + "\n2020-01-02,10\n2020-01-03,11\n");
    const outcome o = run_svmh(dir, "--prices " + prices);
    EXPECT_EQ(o.status, 2) << first;
    // A message that begins with --prices: names the option and not the file; the others have the
    // file's path in front.
    const std::string where = message.compare(0, 9, "--prices:") == 0 ? "" : prices + " ";
    EXPECT_EQ(o.err, "svmh: " + where + message + "\n") << first;
    EXPECT_EQ(o.out, "") << first;
  }
}

// What the tool reads from each shape of table, and what it refuses: the
// accepted runs give the draws of a file of the returns (or y) they should
// have read, bit for bit.
TEST(SvmhTool, TablesSayWhatTheyHoldAndReadAsTheirHeaderSays) {
  scratch_dir dir;
  const int n = 30;
  std::vector<double> price(n);
  std::vector<std::string> date(n);
  std::string returns, y_lines;
  const arma::vec y = lcg_series(n, 3);
  for (int t = 0; t < n; ++t) {
    // The prices vary in their last digits, so a reader that lost precision, or took a wrong
    // column or line, would change the draws.
    price[t] = 1000 * std::exp(((t * 37) % 17 - 8) / 300.0 + t / 100.0);
    char text[40];
    std::snprintf(text, sizeof text, "2020-01-%02d", t + 1);
    date[t] = text;
    if (t > 0) {
      // This is what --prices should make of the table: 100 times the difference of the logs. The
      // runs are compared bit for bit, so the order of the operations counts as well as the
      // formula.
      std::snprintf(text, sizeof text, "%.17g\n",
                    100 * (std::log(price[t]) - std::log(price[t - 1])));
      returns += text;
    }
    std::snprintf(text, sizeof text, "%.17g\n", y(t));
    y_lines += text;
  }
  // One table a header shape: `row` gives the header and each line's fields.
  auto table = [&](const std::string& name, const std::string& header, auto row) {
    std::string text = header.empty() ? "" : header + "\n";
    for (int t = 0; t < n; ++t) {
      text += row(t) + "\n";
    }
    return dir.file(name, text);
  };
  auto p = [&](int t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", price[t]);
    return std::string(text);
  };
  // The column's name is itself a number. Taken for a first price of 7203 it would add one more
  // return and change the draws.
  const std::string ticker =
      table("ticker.csv", "date,7203", [&](int t) { return date[t] + "," + p(t); });
  // A comma inside a quoted name must not split the field, and the second column has its numbers
  // in quotes.
  const std::string quoted = table("quoted.csv", "date,\"DAX, index\",SMI", [&](int t) {
    return date[t] + "," + p(t) + ",\"" + std::to_string(t + 1) + "\"";
  });
  const std::string pandas =
      table("pandas.csv", ",DAX", [&](int t) { return date[t] + "," + p(t); });
  const std::string headerless = table("iso.csv", "", [&](int t) { return date[t] + "," + p(t); });
  const std::string of_y = table("y.csv", "time,y", [&](int t) {
    char text[40];
    std::snprintf(text, sizeof text, "%d,%.17g", t, y(t));
    return std::string(text);
  });
  const std::string duplicated =
      table("dup.csv", "date,DAX,DAX", [&](int t) { return date[t] + "," + p(t) + "," + p(t); });
  const std::string returns_file = dir.file("r.txt", returns);
  const std::string y_file = dir.file("y.txt", y_lines);
  const std::string two_prices = dir.file("two.csv", "date,DAX\n2020-01-02,10\n2020-01-03,11\n");
  const std::string unclosed = dir.file("open.csv", "date,\"DAX, index,SMI\n2020-01-02,10,11\n");
  const std::string flat = dir.file("flat.txt", "0.5\n0.5\n0.5\n");

  const std::string run = "--quiet --iter 120 --burn 20 --thin 1 --seed 3 --params-out ";
  const std::string to_vol = " --vol-out " + dir.path + "/v.csv ";
  // The check is an EXPECT because an ASSERT returns without a value, which a function that
  // returns a string cannot do. The text is returned by value, so the next call may overwrite
  // p.csv.
  auto draws_of = [&](const std::string& args) {
    const outcome o = run_svmh(dir, run + dir.path + "/p.csv " + args);
    EXPECT_EQ(o.status, 0) << args << ": " << o.err;
    return contents_of(dir.path + "/p.csv");
  };
  const std::string from_returns = draws_of("--returns " + returns_file);
  const std::string from_y = draws_of(y_file);
  // If the two readings gave the same draws, the rows below could not tell a table read as prices
  // from one read as y.
  ASSERT_NE(from_returns, from_y);
  struct accepted {
    std::string args;
    const std::string* draws;   // those of the file it should have read
    // With prices the first row is the second date, as the first price has no return; with --y the
    // first value keeps its own label, here the time 0.
    std::string first_vol_row;  // the start of --vol-out's second line; "" without dates
  };
  const accepted reads[] = {
      {"--prices " + ticker, &from_returns, "2020-01-02,"},  // not the header's 7203
      {"--prices --column 7203 " + ticker, &from_returns, "2020-01-02,"},
      {"--prices --column 'DAX, index' " + quoted, &from_returns, "2020-01-02,"},
      {"--prices " + pandas, &from_returns, "2020-01-02,"},      // the index gives the dates
      {"--prices " + headerless, &from_returns, "2020-01-02,"},  // ISO dates, no header
      {"--prices --price-scale 100 " + ticker, &from_returns, "2020-01-02,"},
      {"--y " + of_y, &from_y, "0,"},
      {"--y " + y_file, &from_y, ""},  // as a plain file is read
  };
  for (const accepted& r : reads) {
    EXPECT_EQ(draws_of(r.args + to_vol), *r.draws) << r.args;
    const std::string vol = contents_of(dir.path + "/v.csv");
    const std::string second = vol.substr(vol.find('\n') + 1);
    if (r.first_vol_row.empty()) {
      // Without dates the volatility table counts its rows in a column t.
      EXPECT_EQ(vol.substr(0, 2), "t,") << r.args;
    } else {
      EXPECT_EQ(second.substr(0, r.first_vol_row.size()), r.first_vol_row) << r.args;
    }
  }

  struct refused {
    std::string args, message;
  };
  // Both refusals of a table whose kind is not stated end in these words, so the text is kept
  // once.
  const std::string kind =
      " with --prices, --returns or --y (y_t itself, the log of a squared "
      "demeaned return)\n";
  const refused refusals[] = {
      {ticker, "svmh: " + ticker + " is a table: say what its column '7203' holds" + kind},
      {headerless, "svmh: " + headerless + " is a table: say what its values are" + kind},
      {"--column 'DAX, index' " + quoted,
       "svmh: " + quoted + " is a table: say what its column 'DAX, index' holds" + kind},
      {"--price-scale 1 " + y_file, "svmh: --price-scale needs --prices\n"},
      {"--returns --price-scale 1 " + returns_file, "svmh: --price-scale needs --prices\n"},
      {"--y --returns " + y_file,
       "svmh: --y and --returns exclude each other: --y runs on SERIES as it is, --returns makes "
       "y from it\n"},
      {"--prices --y " + ticker,
       "svmh: --y and --prices exclude each other: --y runs on SERIES as it is, --prices makes y "
       "from it\n"},
      {"--prices --returns " + ticker,
       "svmh: --prices and --returns exclude each other: --prices already makes returns\n"},
      {"--prices --column DAX " + duplicated,
       "svmh: " + duplicated +
           " has 2 columns named 'DAX' (columns 2 and 3), so --column cannot tell them apart: "
           "rename one in the header line\n"},
      {"--prices " + unclosed,
       "svmh: " + unclosed + " line 1 field 2 opens a double quote that is never closed\n"},
      {"--prices " + quoted,
       "svmh: " + quoted +
           " has columns date, \"DAX, index\", SMI: choose the series with --column NAME\n"},
      {"--prices " + two_prices, "svmh: at least two returns are needed, but there is only 1\n"},
      {"--returns " + flat,
       "svmh: every return equals the mean return, so the offset 0.001*mean(d^2) is 0 and every "
       "y_t would be log(0)\n"},
  };
  // The message is compared whole, with the path, the column numbers and the advice, so a change
  // of wording in the tool must be made here as well.
  for (const refused& r : refusals) {
    const outcome o = run_svmh(dir, r.args);
    EXPECT_EQ(o.status, 2) << r.args;
    EXPECT_EQ(o.err, r.message) << r.args;
    EXPECT_EQ(o.out, "") << r.args;
  }
  // --help gives the rule and the options that name a table's values.
  const std::string help = run_svmh(dir, "--help").out;
  for (const char* part :
       {"  --y ", "RFC 4180", "ISO date", "pandas", "the factor of the log returns of prices",
        "--prices, --returns and --y exclude each other"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

namespace {

// The folder that holds a file.
std::string folder_of(const std::string& path) {
  // The text before the last slash; a path without one comes back whole, since rfind then gives
  // the largest position and substr stops at the end.
  return path.substr(0, path.rfind('/'));
}

}  // namespace

// --help in groups, each under its heading, the input's forms first; and
// each example at its end runs as typed from a folder whose data/ is the
// project's, svmh found on the PATH, writing the files it names.
TEST(SvmhTool, HelpIsInGroupsAndItsExamplesRunAsTyped) {
  scratch_dir dir;
  const std::string help = run_svmh(dir, "--help").out;
  std::size_t at = 0;
  for (const char* heading :
       {"\nInput (what SERIES is and holds):\n  SERIES ", "\n  --prices ", "\n  --returns ",
        "\n  --y ", "\nModel on the returns", "\nPriors and starting values:\n  --settings ",
        "\nPriors and starting values of a model on the returns:\n  --nu-rate", "\nRun:\n",
        "\nOutput:\n", "\nForecasts:\n", "\nRolling forecasts", "\nComparison and merging",
        "  --compare-out FILE", "\nOther:\n", "\nExamples:\n"}) {
    // The search goes on from the last heading found, so the headings must be present and in this
    // order. After the loop the position is that of the examples.
    const std::size_t found = help.find(heading, at);
    ASSERT_NE(found, std::string::npos) << heading << " after " << help.substr(0, at);
    at = found;
  }
  // The examples name files below data/ and call plain svmh. Two links in the scratch folder
  // provide both, so the commands can run unchanged and write their files there and not into the
  // project.
  std::string script = "ln -s " + shell_quoted(folder_of(SVMH_DAX_SERIES)) + " data && " +
                       "mkdir bin && ln -s \"$SVMH\" bin/svmh && PATH=\"$PWD/bin:$PATH\"\n";
  std::istringstream lines(help.substr(at));
  int examples = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 6, "    $ ") == 0) {
      // Each example ends the script with its own status when it fails; otherwise a later one that
      // succeeds would hide it.
      script += line.substr(6) + " || exit $?\n";
      ++examples;
    }
  }
  // Were the examples' prompt to change, no line would be picked up and an empty script would
  // pass, so a least number is asked for.
  EXPECT_GE(examples, 5);
  const outcome o = run_script(dir, "cd " + shell_quoted(dir.path) + " && " + script);
  ASSERT_EQ(o.status, 0) << script << o.err;
  for (const char* written : {"draws.csv", "t_draws.csv", "vol.csv", "forecast.csv", "y.csv",
                              "t.csv", "comparison.csv"}) {
    EXPECT_TRUE(std::ifstream(dir.path + "/" + written).good()) << written;
  }
  EXPECT_EQ(contents_of(dir.path + "/comparison.csv").substr(0, 17), "model,step,scored");
}
