// Draws written to a file descriptor: CSV as its text, binary in the
// documented layout, and a text as it is.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <svmh/draws_output.h>
#include "file_support.h"
#include "test_support.h"

using namespace svmh;

namespace {

uint64_t u64_at(const std::string& bytes, std::size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

TEST(DrawsOutput, CsvAsTextAndBinaryInTheDocumentedLayout) {
  arma::mat m(19, 3);  // more rows than one block of the writer
  for (arma::uword i = 0; i < m.n_elem; ++i) {
    m(i) = std::ldexp(1.0 + i / 7.0, static_cast<int>(i % 40) - 20);
  }
  m(5, 1) = -INFINITY;
  scratch_file csv;
  ASSERT_EQ(write_draws(csv.fd, draws_format::csv, "phi,mu,sigma", m), 0);
  csv.close();
  EXPECT_EQ(contents_of(csv.path), draws_csv("phi,mu,sigma", m));
  arma::mat back;
  ASSERT_TRUE(back.load(arma::csv_name(csv.path, arma::csv_opts::with_header)));
  EXPECT_TRUE(same_bits(back, m));

  scratch_file binary;
  ASSERT_EQ(write_draws(binary.fd, draws_format::binary, "", m), 0);
  binary.close();
  const std::string bytes = contents_of(binary.path);
  ASSERT_EQ(bytes.size(), 24 + m.n_elem * 8);
  EXPECT_EQ(bytes.substr(0, 8), "SVMHBIN2");
  EXPECT_EQ(u64_at(bytes, 8), 19u);
  EXPECT_EQ(u64_at(bytes, 16), 3u);
  for (arma::uword r = 0; r < m.n_rows; ++r) {  // row after row
    for (arma::uword c = 0; c < m.n_cols; ++c) {
      EXPECT_EQ(u64_at(bytes, 24 + 8 * (r * m.n_cols + c)), bits_of(m(r, c))) << r << ", " << c;
    }
  }
}

// The fixture the Octave and Python readers read is what the writer writes.
TEST(DrawsOutput, BinaryIsTheReadersFixture) {
  const arma::mat m = {{-1.5, 2.25}, {0.1, -0.0}, {4.9406564584124654e-324, -INFINITY}};
  scratch_file binary;
  ASSERT_EQ(write_draws(binary.fd, draws_format::binary, "", m), 0);
  binary.close();
  EXPECT_TRUE(contents_of(binary.path) == contents_of(SVMH_BINARY_DRAWS "/draws_v2.bin"));
}

TEST(DrawsOutput, AFailedWriteIsItsErrno) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const arma::mat m(300, 1000, arma::fill::value(-1.0 / 3));  // more than the buffer holds
  EXPECT_EQ(write_draws(full, draws_format::csv, path_header(1000), m), ENOSPC);
  EXPECT_EQ(write_draws(full, draws_format::binary, "", m), ENOSPC);
  EXPECT_EQ(write_text(full, "x"), ENOSPC);
  ::close(full);
  EXPECT_EQ(write_text(-1, "x"), EBADF);
}

TEST(DrawsOutput, WritesTheBytesAsTheyAre) {
  scratch_file file;
  const std::string text("a\0b\r\n\xff", 6);
  ASSERT_EQ(write_text(file.fd, text), 0);
  ASSERT_EQ(write_text(file.fd, ""), 0);
  file.close();
  EXPECT_EQ(contents_of(file.path), text);
}

}  // namespace
