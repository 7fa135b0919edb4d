// Paths written as they are made: the bytes of the whole matrix written at
// once, with the writer's thread and without, and a failed write reported.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <sched.h>
#include <sys/resource.h>

#include <svmh/path_stream.h>
#include "file_support.h"
#include "streams.h"

using namespace svmh;

namespace {

// The first processor of `all` alone.
cpu_set_t first_of(const cpu_set_t& all) {
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  return one;
}

std::string streamed_bytes(const arma::mat& m, draws_format format, bool& on_its_own_thread) {
  scratch_file file;
  {
    path_stream s = start_path_stream(file.fd, format, path_header(m.n_cols), m.n_rows, m.n_cols);
    on_its_own_thread = writes_on_its_own_thread(s);
    for (arma::uword r = 0; r < m.n_rows; ++r) {
      EXPECT_EQ(add_path(s, m.row(r).t()), 0);
    }
    EXPECT_EQ(finish_path_stream(s), 0);
  }
  file.close();
  return contents_of(file.path);
}

// Paths streamed a draw at a time reach the file in the bytes of the whole
// matrix written at once, across block boundaries (43 rows a CSV block and
// 174 a binary one at T = 3000), with the writer's thread and CSV parts
// formatted side by side, and with one processor, where both stay inline.
TEST(PathStreamThreads, StreamedPathsGiveTheWholeMatrixBytes) {
  stream rng(23u);
  arma::mat m(400, 3000);
  for (double& e : m) {
    e = draw_normal(rng) - 9.0;
  }
  m(200, 7) = NAN;
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one = first_of(all);
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    scratch_file whole;
    ASSERT_EQ(write_draws(whole.fd, format, path_header(m.n_cols), m), 0);
    whole.close();
    const std::string expected = contents_of(whole.path);
    for (const cpu_set_t* processors : {&all, &one}) {
      ASSERT_EQ(sched_setaffinity(0, sizeof *processors, processors), 0);
      bool threaded = false;
      const std::string bytes = streamed_bytes(m, format, threaded);
      EXPECT_EQ(threaded, processors == &all && CPU_COUNT(&all) > 1);
      EXPECT_TRUE(bytes == expected) << (format == draws_format::csv ? "csv" : "binary") << ", "
                                     << (processors == &one ? "one processor" : "all processors");
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  }
}

// Fewer paths than one block, and none at all: the header and what was added.
TEST(PathStreamThreads, APartBlockAndNoPathsAreWrittenWhole) {
  const arma::mat few = {{-1.5, 2.25}, {0.1, -0.0}, {3, 4}};
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    for (const arma::mat& m : {few, arma::mat(0, 2)}) {
      scratch_file whole;
      ASSERT_EQ(write_draws(whole.fd, format, path_header(2), m), 0);
      whole.close();
      bool threaded = false;
      EXPECT_EQ(streamed_bytes(m, format, threaded), contents_of(whole.path)) << m.n_rows;
    }
  }
}

// A write that fails past the header (here the file size limit) is reported
// by the stream, with the writer's thread or without, and later paths are
// refused at once.
TEST(PathStreamThreads, StreamedPathsReportAFailedWrite) {
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const arma::vec h(3000, arma::fill::value(-9.123456789));
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    scratch_file file;
    path_stream s = start_path_stream(file.fd, format, path_header(3000), 400, 3000);
    int error = 0;
    for (int r = 0; r < 400 && error == 0; ++r) {
      error = add_path(s, h);
    }
    if (error == 0) {
      error = finish_path_stream(s);
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(add_path(s, h), EFBIG);
    EXPECT_EQ(finish_path_stream(s), EFBIG);
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace
