/*
 * Checks the parts the command-line tool is built from: number and message text, reading a series,
 * writing draws, replacing output files, summaries, starting values and option parsing. The
 * writing tests send a matrix to a temporary file under /tmp, read it back with contents_of and
 * compare it with the text of draws_csv or with the bytes of the binary layout. The file
 * replacement tests go through open, write and then publish or discard, and look at the directory
 * afterwards. Two tests change state of the running process, the processor mask and the file size
 * limit with its signal, and put it back at their end for the tests after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <svmh/draws_output.h>
#include <svmh/draws_summary.h>
#include <svmh/frozen_points.h>
#include <svmh/message_text.h>
#include <svmh/number_text.h>
#include <svmh/output_files.h>
#include <svmh/returns.h>
#include <svmh/series_input.h>
#include <svmh/starting_values.h>
#include "streams.h"
#include "options.h"
#include "test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace svmh;

namespace {

TEST(NumberText, EveryFiniteDoubleReadsBackExactly) {
  // The hard cases are negative zero, subnormals down to the smallest one, the largest finite
  // double, and values that need 16 or 17 significant digits.
  const double cases[] = {0.1,
                          -0.0,
                          1e-320,
                          5e-324,
                          1.7976931348623157e308,
                          1.0 / 3,
                          -2.5e-8,
                          123456789.125,
                          0.6384162203403965};
  for (double x : cases) {
    const std::string text = number_text(x);
    // Bits are compared because == takes -0.0 and 0.0 for equal, so a lost sign would go
    // unnoticed.
    EXPECT_EQ(bits_of(std::strtod(text.c_str(), nullptr)), bits_of(x)) << text;
  }
  EXPECT_EQ(number_text(0.1), "0.1");
  EXPECT_EQ(number_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(number_text(-std::numeric_limits<double>::infinity()), "-inf");
  // The sign bit of a NaN must not reach the text, where printf may well give "-nan".
  EXPECT_EQ(number_text(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(DrawsCsv, HeaderThenOneLinePerRow) {
  const arma::mat m = {{0.5, -1.25, 2}, {std::nan(""), 1e300, -0.0}};
  EXPECT_EQ(draws_csv("phi,mu,sigma", m), "phi,mu,sigma\n0.5,-1.25,2\nnan,1e+300,-0\n");
  EXPECT_EQ(path_header(3), "h_1,h_2,h_3");
  // A matrix without rows still gives its header line, so an empty result remains a readable
  // table.
  EXPECT_EQ(draws_csv(path_header(2), arma::mat(0, 2)), "h_1,h_2\n");
}

arma::vec series_from_text(const std::string& text) {
  // The stream reads straight from the string's own memory. Its length is passed, so NUL bytes
  // inside the text reach the reader, and mode "r" never writes through the cast pointer.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const arma::vec y = read_series(in, "series");
  std::fclose(in);
  return y;
}

TEST(ReadSeries, OneNumberPerLineBlankLinesSkipped) {
  // The lines cover a CRLF ending, tabs and spaces at both ends, a leading plus, a missing digit
  // before or after the point, and an exponent: +.5e+1 is 0.5 times 10, so 5. Seven line ends with
  // one blank line leave six numbers.
  const arma::vec y = series_from_text("1.5\n  -2e-3 \r\n\n0.1\n\t+.5e+1\t\n7.\nNaN\n");
  ASSERT_EQ(y.n_elem, 6u);
  EXPECT_EQ(y(0), 1.5);
  EXPECT_EQ(y(1), -2e-3);
  EXPECT_EQ(y(2), 0.1);
  EXPECT_EQ(y(3), 5);
  EXPECT_EQ(y(4), 7);
  EXPECT_TRUE(std::isnan(y(5)));  // read, so that the input check can name it
}

TEST(ReadSeries, RefusesWhatIsNotANumberNamingTheLine) {
  // The two strings with an explicit length keep their NUL bytes; built from the bare literal they
  // would end at the first one. The message must show a NUL as \0, since what() is a C string and
  // a raw NUL would cut it short.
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
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Reads the whole file as bytes. A file that can't be opened gives an empty string, just as an
// empty file does.
std::string contents_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WriteDraws, CsvAsTextAndBinaryInTheDocumentedLayout) {
  arma::mat m(19, 3);  // more rows than one block of the writer
  for (arma::uword i = 0; i < m.n_elem; ++i) {
    // Sevenths fill the mantissa and the exponent runs from -20 up to 19, so short and long
    // numbers mix. At i = 8 the value is (1 + 8/7) times 2^-12.
    m(i) = std::ldexp(1.0 + i / 7.0, static_cast<int>(i % 40) - 20);
  }
  m(5, 1) = -INFINITY;
  char name[] = "/tmp/svmh_draws_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_EQ(write_draws(fd, draws_format::csv, "phi,mu,sigma", m), 0);
  ::close(fd);
  EXPECT_EQ(contents_of(name), draws_csv("phi,mu,sigma", m));
  arma::mat back;
  ASSERT_TRUE(back.load(arma::csv_name(name, arma::csv_opts::with_header)));
  EXPECT_TRUE(same_bits(back, m));

  // The same file is used again. O_TRUNC drops the CSV text first, or its tail could remain behind
  // the binary bytes and spoil the size check.
  const int bin = ::open(name, O_WRONLY | O_TRUNC);
  ASSERT_EQ(write_draws(bin, draws_format::binary, "", m), 0);
  ::close(bin);
  const std::string bytes = contents_of(name);
  // The 24 bytes are an 8-byte tag and two 8-byte counts, rows then columns. With 19 x 3 doubles
  // of 8 bytes the file has 24 + 456 = 480 bytes.
  ASSERT_EQ(bytes.size(), 24 + m.n_elem * 8);
  EXPECT_EQ(bytes.substr(0, 8), "SVMHBIN1");
  // Puts a little-endian number together from its highest byte down, so the check doesn't depend
  // on the byte order of the machine. The cast to unsigned char keeps bytes from 0x80 up from
  // being sign-extended over the others.
  auto u64_at = [&](std::size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
  };
  EXPECT_EQ(u64_at(8), 19u);
  EXPECT_EQ(u64_at(16), 3u);
  // The linear index of an Armadillo matrix runs down the columns: i = 19 is row 0 of column 1 and
  // must lie at byte 24 + 152 = 176.
  for (arma::uword i = 0; i < m.n_elem; ++i) {  // column after column
    EXPECT_EQ(u64_at(24 + 8 * i), bits_of(m(i))) << i;
  }
  ::unlink(name);
}

// Rows are formatted in parallel batches (256 rows a task, 8 tasks a batch,
// fewer rows a task when rows are wide): across every boundary the text is
// the one-thread writer's, and write_draws writes that text.
TEST(ConcurrencyOfWriting, CsvThreadsGiveTheOneThreadTextAcrossBatchBoundaries) {
  stream rng(17u);
  // 255, 256 and 257 rows lie around the end of one task, 2048 and 2049 around the end of one
  // batch. 5000 rows make two full batches and a rest of 904, and the 13 wide rows split into
  // tasks of 6, 6 and 1.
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
    char name[] = "/tmp/svmh_csv_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_EQ(write_draws(fd, draws_format::csv, header, m), 0);
    ::close(fd);
    EXPECT_EQ(contents_of(name), one_thread) << rows << " x " << cols;
    ::unlink(name);
    // The one-thread text is one line a row, in order.
    if (rows > 0) {
      // The header ends with a newline too, hence one more than the rows.
      EXPECT_EQ(std::count(one_thread.begin(), one_thread.end(), '\n'),
                static_cast<std::ptrdiff_t>(rows + 1));
      // Starting the search at size - 2 skips the newline that ends the text and finds the one
      // before the last row. In "a\n1,2\n" that is position 1, and stod then reads 1 and stops at
      // the comma. Exact equality holds because number text reads back exactly.
      EXPECT_EQ(std::stod(one_thread.substr(one_thread.rfind('\n', one_thread.size() - 2) + 1)),
                m(rows - 1, 0));
    }
  }
}

// Paths streamed a draw at a time reach the file in the bytes of the whole
// matrix written at once, across block boundaries (43 rows a CSV block and
// 174 a binary one at T = 3000), with the writer's thread and CSV parts
// formatted side by side, and with one processor, where both stay inline.
TEST(ConcurrencyOfWriting, StreamedPathsGiveTheWholeMatrixBytes) {
  stream rng(23u);
  arma::mat m(400, 3000);
  for (double& e : m) {
    e = draw_normal(rng) - 9.0;
  }
  // A NaN in the middle of a path must come through the stream as it does through the whole-matrix
  // writer.
  m(200, 7) = NAN;
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // Holds the first processor of the starting mask. Processor 0 can't be assumed, since the
  // process may have been confined to others, and a mask without a permitted processor is refused.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    char whole[] = "/tmp/svmh_whole_XXXXXX";
    const int fd_whole = mkstemp(whole);
    ASSERT_EQ(write_draws(fd_whole, format, path_header(m.n_cols), m), 0);
    ::close(fd_whole);
    const std::string expected = contents_of(whole);
    ::unlink(whole);
    for (const cpu_set_t* processors : {&all, &one}) {
      // The mask is set before the stream starts: threads started later inherit it, and the stream
      // decides at its start whether to have a writer thread.
      ASSERT_EQ(sched_setaffinity(0, sizeof *processors, processors), 0);
      char name[] = "/tmp/svmh_streamed_XXXXXX";
      const int fd = mkstemp(name);
      {
        path_stream s = start_path_stream(fd, format, path_header(m.n_cols), m.n_rows, m.n_cols);
        // A joinable thread is one that was started. On a machine that grants a single processor
        // both rounds run inline, so the expectation depends on the count as well as on the round.
        EXPECT_EQ(s.writer->thread.joinable(), processors == &all && CPU_COUNT(&all) > 1);
        for (arma::uword r = 0; r < m.n_rows; ++r) {
          ASSERT_EQ(add_path(s, m.row(r).t()), 0);
        }
        // Finishing has to come before the descriptor is closed and the file is read, as paths may
        // still be waiting to be written.
        EXPECT_EQ(finish_path_stream(s), 0);
      }
      ::close(fd);
      // A plain comparison rather than EXPECT_EQ, which on a mismatch would print both strings;
      // the binary one alone has 400 x 3000 x 8 bytes, about 9.6 MB.
      EXPECT_TRUE(contents_of(name) == expected)
          << (format == draws_format::csv ? "csv" : "binary") << ", "
          << (processors == &one ? "one processor" : "all processors");
      ::unlink(name);
    }
    // Back to the full mask before the next format, so that its whole-matrix file is again written
    // with all processors, and so that later tests are not held to one.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  }
}

// A write that fails past the header (here the file size limit) is reported
// by the stream, with the writer's thread or without, and later paths are
// refused at once.
TEST(ConcurrencyOfWriting, StreamedPathsReportAFailedWrite) {
  // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit returns the
  // error EFBIG instead, which is what the stream has to report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  // Only the soft limit is lowered, so it can be raised again without privileges. 1 MiB is well
  // below either output: 400 paths of 3000 values take 9.6 MB in binary and more as CSV.
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const arma::vec h(3000, arma::fill::value(-9.123456789));
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    char name[] = "/tmp/svmh_limited_XXXXXX";
    const int fd = mkstemp(name);
    path_stream s = start_path_stream(fd, format, path_header(3000), 400, 3000);
    int error = 0;
    // With a writer thread, add_path may return 0 for paths whose write fails only later. The loop
    // stops at the first error it is told of, and if there was none finish_path_stream has to
    // bring it.
    for (int r = 0; r < 400 && error == 0; ++r) {
      error = add_path(s, h);
    }
    if (error == 0) {
      error = finish_path_stream(s);
    }
    EXPECT_EQ(error, EFBIG);
    // The error stays with the stream, even after it was finished.
    EXPECT_EQ(add_path(s, h), EFBIG);
    ::close(fd);
    ::unlink(name);
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  std::signal(SIGXFSZ, old_handler);
}

TEST(MessageText, ControlCharactersAreEscaped) {
  // The length 9 takes in the NUL in the middle. Characters with a short escape get it, others
  // such as 0x1b are given in hex.
  EXPECT_EQ(printable_text(std::string("a\rb\0c\x1b\td\n", 9)), "a\\rb\\0c\\x1b\\td\\n");
  // The bytes of ü in UTF-8 are 0x80 or above; they are not control characters and must pass
  // unchanged.
  EXPECT_EQ(printable_text("plain, 1.5 and ü"), "plain, 1.5 and ü");
}

TEST(PendingFile, ReplacesOnlyWhenPublishedAndLeavesNoTemporaryBehind) {
  char dir_template[] = "/tmp/svmh_write_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string path = dir + "/draws.csv";
  // Makes the callback that fills the file: it returns 0 on success and an errno value otherwise,
  // with a short write counted as EIO. The text is captured by copy, so the callback doesn't
  // depend on its argument living on.
  auto writing = [](const std::string& text) {
    return [text](int fd) {
      return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : EIO;
    };
  };
  auto write_and_publish = [&](const std::string& text) {
    pending_file f = open_pending_file(path);
    write_pending_file(f, writing(text));
    publish_pending_files({&f});
  };
  write_and_publish("first\n");
  EXPECT_EQ(contents_of(path), "first\n");

  pending_file unfinished = open_pending_file(path);
  write_pending_file(unfinished, writing("second\n"));
  EXPECT_EQ(contents_of(path), "first\n");  // not yet published
  discard_pending_file(unfinished);
  EXPECT_EQ(contents_of(path), "first\n");

  write_and_publish("third\n");
  EXPECT_EQ(contents_of(path), "third\n");
  // A missing directory is reported when the file is opened, before any content is produced.
  EXPECT_THROW(open_pending_file(dir + "/missing/draws.csv"), std::runtime_error);
  // Exactly one name may be listed, the published draws.csv.
  EXPECT_EQ(std::system(("test $(ls " + dir + " | wc -l) -eq 1").c_str()), 0);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

// Two outputs commit together: when the second rename fails, the first
// output's earlier file comes back, and nothing temporary is left.
TEST(PendingFile, CommitIsAllOrNothing) {
  char dir_template[] = "/tmp/svmh_commit_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string params = dir + "/p.csv", paths = dir + "/h.csv", fresh = dir + "/new.csv";
  std::ofstream(params) << "OLD\n";
  auto text = [](const char* t) {
    return [t](int fd) { return ::write(fd, t, 4) == 4 ? 0 : EIO; };
  };
  // The first round starts from an existing file, whose old contents must come back. The second
  // starts from a name that doesn't exist, which must not exist afterwards either.
  for (const std::string& first : {params, fresh}) {
    pending_file a = open_pending_file(first), b = open_pending_file(paths);
    write_pending_file(a, text("NEW\n"));
    write_pending_file(b, text("NEW\n"));
    // This has to happen after both files are opened, because a directory is refused at opening.
    // Now the failure comes in publishing, when a file can't be renamed onto a directory.
    ASSERT_EQ(::mkdir(paths.c_str(), 0700), 0);  // the second name turns into a directory
    EXPECT_THROW(publish_pending_files({&a, &b}), std::runtime_error);
    EXPECT_EQ(contents_of(params), "OLD\n");
    EXPECT_NE(::access(fresh.c_str(), F_OK), 0) << "a new output must not appear alone";
    // Removes the obstacle so that the next round can open the same name as a new file.
    ASSERT_EQ(::rmdir(paths.c_str()), 0);
  }
  EXPECT_EQ(std::system(("test \"$(ls " + dir + ")\" = p.csv").c_str()), 0);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

// A replaced file keeps its mode; a symlink's target is replaced, the link
// kept; a device or FIFO is written in place; a directory is refused at once.
TEST(PendingFile, WhatANameHoldsDecidesHowItIsWritten) {
  char dir_template[] = "/tmp/svmh_kinds_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  // Runs one output through all its steps and returns the kind that opening found, so each case
  // can check how it was written.
  auto publish = [](const std::string& path, const char* t) {
    pending_file f = open_pending_file(path);
    write_pending_file(f, [t](int fd) {
      return ::write(fd, t, std::strlen(t)) == static_cast<ssize_t>(std::strlen(t)) ? 0 : EIO;
    });
    publish_pending_files({&f});
    return f.kind;
  };
  const std::string private_file = dir + "/private.csv";
  std::ofstream(private_file) << "old\n";
  ::chmod(private_file.c_str(), 0600);
  EXPECT_EQ(publish(private_file, "new\n"), output_kind::replaced);
  struct stat st;
  ASSERT_EQ(::stat(private_file.c_str(), &st), 0);
  // The mask leaves out the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string target = dir + "/target.csv", link = dir + "/link.csv";
  std::ofstream(target) << "old\n";
  // The link's text is relative and so is resolved against the directory of the link, not the
  // working directory.
  ASSERT_EQ(::symlink("target.csv", link.c_str()), 0);
  publish(link, "via link\n");
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(contents_of(target), "via link\n");

  EXPECT_EQ(publish("/dev/null", "gone\n"), output_kind::in_place);
  // Had the name been replaced by a rename, which root could do, /dev/null would now be a regular
  // file.
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string read_back = dir + "/from_fifo";
  // Opening a FIFO for writing waits for a reader, so cat is started in the background first;
  // without it the publish below would hang.
  ASSERT_EQ(std::system(("cat " + fifo + " > " + read_back + " &").c_str()), 0);
  EXPECT_EQ(publish(fifo, "through the pipe\n"), output_kind::in_place);
  // cat writes its copy in its own time, so wait for a non-empty file, at most 50 times 0.1 s. The
  // loop has status 0 even when the time runs out; the contents check after it decides.
  EXPECT_EQ(
      std::system(
          ("for i in $(seq 50); do test -s " + read_back + " && break; sleep 0.1; done").c_str()),
      0);
  EXPECT_EQ(contents_of(read_back), "through the pipe\n");

  EXPECT_THROW(open_pending_file(dir), std::runtime_error);
  // grep succeeds when some name contains "partial", so its status must not be 0.
  EXPECT_EQ(std::system(("ls " + dir + " | grep -q partial").c_str()) == 0, false);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

TEST(Summary, EffectiveSampleSizeOfAr1ChainsAndTheTable) {
  stream rng(9u);
  for (double rho : {0.0, 0.5, 0.9}) {
    std::vector<double> x(200000);
    double v = 0;
    for (double& e : x) {
      v = rho * v + draw_normal(rng);
      e = v;
    }
    // For an AR(1) chain the effective share of the draws is (1 - rho) / (1 + rho): 1 at rho 0,
    // 1/3 at 0.5 and 1/19 at 0.9, where 200000 draws count for about 10500. The tolerance is a
    // tenth of that share.
    const double expected = (1 - rho) / (1 + rho);
    EXPECT_NEAR(effective_sample_size(x) / x.size(), expected, 0.1 * expected) << rho;
  }
  arma::mat params(200, 3), paths(200, 5);
  for (double& e : params) {
    e = draw_normal(rng);
  }
  for (double& e : paths) {
    e = draw_normal(rng);
  }
  const std::vector<summary_row> rows = summarize_draws(params, &paths);
  // Three parameters, then the volatility at the first, middle and last time: with 5 columns these
  // are 1, 3 and 5.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3].name, "vol(1)");
  EXPECT_EQ(rows[4].name, "vol(3)");
  EXPECT_EQ(rows[5].name, "vol(5)");
  EXPECT_NEAR(rows[0].mean, arma::mean(params.col(0)), 1e-14);
  EXPECT_DOUBLE_EQ(rows[0].q50, arma::median(params.col(0)));
  EXPECT_EQ(summary_table(rows).find("warning"), std::string::npos);  // iid: ess near 200
  EXPECT_NE(summary_table({summarize("flat", std::vector<double>(50, 1.0))}).find("below 100"),
            std::string::npos);
}

TEST(Returns, LogSquaresWithTheRelativeOffsetAndNonFiniteRefused) {
  const arma::vec r = {1.0, 0.0, -2.0, 1.0};  // mean 0
  // The mean square is 6/4 = 1.5, so c = 0.0015. The zero return then gives log(0.0015), about
  // -6.5, where its bare log square would be minus infinity.
  const double c = 0.001 * ((1 + 0 + 4 + 1) / 4.0);
  const arma::vec y = log_squared_returns(r);
  EXPECT_EQ(y(1), std::log(c));
  EXPECT_EQ(y(2), std::log(4 + c));
  try {
    log_squared_returns(arma::vec{1.0, NAN});
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "return 2 is nan, but every return must be finite");
  }
}

TEST(StartingValues, DigammaAndTheMeanOfTheLogChiSquare) {
  // psi(1/2) = -gamma - 2 log 2, psi(1) = -gamma, psi(3) = 3/2 - gamma.
  const double euler_gamma = 0.57721566490153286;
  EXPECT_NEAR(digamma(0.5), -euler_gamma - 2 * std::log(2.0), 2e-15);
  EXPECT_NEAR(digamma(1), -euler_gamma, 2e-15);
  EXPECT_NEAR(digamma(3), 1.5 - euler_gamma, 2e-15);
  // Across the switch from the recurrence to the series: psi(x + 1) = psi(x) + 1/x.
  EXPECT_NEAR(digamma(10.25), digamma(9.25) + 1 / 9.25, 2e-15);
  EXPECT_NEAR(digamma(40), digamma(39) + 1 / 39.0, 2e-15);
  EXPECT_TRUE(std::isnan(digamma(-1e300)));  // and no endless recurrence
  // The mean of the log of a chi-square with k degrees of freedom is psi(k/2) + log 2: for k = 1
  // that is -1.9635 + 0.6931 = -1.2704.
  EXPECT_NEAR(log_chi_square_mean(1), -1.2703628454614782, 2e-15);
  EXPECT_NEAR(log_chi_square_mean(2), std::log(2.0) - euler_gamma, 2e-15);
  // The series has mean 3, and the starting value takes the log chi-square mean for k = 2, about
  // 0.116, off it.
  EXPECT_EQ(mu_init_from_series(arma::vec{1.0, 2.0, 6.0}, 2), 3 - log_chi_square_mean(2));
}

TEST(ParseOptions, SpaceAroundANumberIsTakenAlikeAtBothEnds) {
  // strtod skips space before a number but stops at space after it, so the trailing blank, tab or
  // newline is the case that needs care.
  const char* argv[] = {"svmh", "--k", " 2 ", "--iter", "\t50 ", "--mu-var", "1e1\n", "y.txt"};
  const cli_options o = parse_options(8, argv);
  EXPECT_EQ(o.settings.k, 2);
  EXPECT_EQ(o.controls.n_iter, 50);
  EXPECT_EQ(o.settings.mu_var, 10);
}

TEST(ParseOptions, OnlyWhatIsNotGivenIsTakenFromTheSeries) {
  const arma::vec y = {4.0, 5.0, 6.0};
  struct row {
    std::vector<const char*> args;
    double mu_init;
  };
  // The series has mean 5. The default subtracts the log chi-square mean for the k in force, so
  // --k alone changes it. In the last row -2 is the ninth value of --settings, which counts as
  // given although --mu-init is absent.
  const row rows[] = {
      {{"svmh", "y.txt"}, 5 - log_chi_square_mean(1)},
      {{"svmh", "--k", "4", "y.txt"}, 5 - log_chi_square_mean(4)},
      {{"svmh", "--mu-init", "0.5", "y.txt"}, 0.5},
      {{"svmh", "--settings", "1,20,1.5,0,100,2.5,0.025,0.95,-2,0.05", "y.txt"}, -2},
  };
  for (const row& r : rows) {
    cli_options o = parse_options(static_cast<int>(r.args.size()), r.args.data());
    // Comes after parsing, since the default needs the final k and must know whether mu_init was
    // given.
    set_defaults_from_series(o, y);
    EXPECT_EQ(o.settings.mu_init, r.mu_init) << r.args[1];
  }
}

TEST(FrozenPoints, ColumnsThatNeverChangeCountedFromOne) {
  const double nan = std::nan("");
  EXPECT_TRUE(frozen_points(arma::mat{{1, 2, 3}}).empty());  // one draw: nothing to compare
  // Column 1 ends where it began but moved in between, and column 4 moves only in the last draw,
  // so neither is frozen. Column 3 is, although NaN is not equal to itself under ==.
  const arma::mat draws = {{1, 2, nan, 4}, {1.5, 2, nan, 4}, {1, 2, nan, 4.5}};
  EXPECT_EQ(frozen_points(draws), (std::vector<arma::uword>{2, 3}));
  EXPECT_EQ(frozen_points_warning({}, 4), "");
  std::vector<arma::uword> many(12);
  for (arma::uword i = 0; i < 12; ++i) {
    many[i] = 2 * i + 1;
  }
  // The points are 1, 3, ... up to 23; ten are listed and the other two become "...". Comparing a
  // prefix leaves the end of the sentence free.
  EXPECT_EQ(frozen_points_warning(many, 30).substr(0, 115),
            "12 of 30 points of the path never moved in the stored draws (t = 1, 3, 5, 7, 9, 11, "
            "13, 15, 17, 19, ...): their pro");
}

// What SERIES holds is said once, and --price-scale only with --prices, in
// whatever order the options come.
TEST(ParseOptions, WhatTheSeriesHoldsIsSaidOnceAndThePriceScaleNeedsPrices) {
  struct row {
    std::vector<const char*> args;
    std::string refusal;  // "" when accepted
  };
  const row rows[] = {
      {{"svmh", "--y", "s.csv"}, ""},
      {{"svmh", "--price-scale", "1", "--prices", "s.csv"}, ""},
      {{"svmh", "--price-scale=1", "s.csv"}, "--price-scale needs --prices"},
      {{"svmh", "--returns", "--price-scale", "100", "s.csv"}, "--price-scale needs --prices"},
      {{"svmh", "s.csv", "--y", "--returns"},
       "--y and --returns exclude each other: --y runs on SERIES as it is, --returns makes y "
       "from it"},
      {{"svmh", "--prices", "s.csv", "--y"},
       "--y and --prices exclude each other: --y runs on SERIES as it is, --prices makes y from "
       "it"},
  };
  for (const row& r : rows) {
    // Stays empty when the options are accepted, so the one comparison after the try covers both
    // outcomes.
    std::string refusal;
    try {
      const cli_options o = parse_options(static_cast<int>(r.args.size()), r.args.data());
      EXPECT_EQ(o.y, std::string(r.args[1]) == "--y") << r.args[1];
      // The accepted row with --prices sets the scale to 1; without --prices it keeps its default
      // of 100.
      EXPECT_EQ(o.price_scale, o.prices ? 1.0 : 100.0) << r.args[1];
    } catch (const std::invalid_argument& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, r.refusal) << r.args[1] << " " << r.args[2];
  }
}

TEST(ParseOptions, OneSlotOptionsWinOverSettingsInAnyOrder) {
  // --k stands before --settings, whose first value is 2, and must still win with 3. The options
  // also come in both forms, --iter=500 and --seed -7, where the minus sign must not make the
  // value look like an option.
  const char* argv[] = {
      "svmh",       "--k",    "3",  "--settings", "2,10,2,0.5,50,3,0.1,0.9,-1,0.2",
      "--iter=500", "--seed", "-7", "y.txt"};
  const cli_options o = parse_options(9, argv);
  EXPECT_EQ(o.settings.k, 3.0);
  EXPECT_EQ(o.settings.phi_a, 10.0);
  EXPECT_EQ(o.settings.mu_init, -1.0);
  EXPECT_EQ(o.settings.sigma2_init, 0.2);
  EXPECT_EQ(o.controls.n_iter, 500);
  EXPECT_EQ(o.controls.seed, -7);
  EXPECT_EQ(o.series_path, "y.txt");
}

}  // namespace
