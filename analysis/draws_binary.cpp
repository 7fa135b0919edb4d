#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "binary_layout.h"

namespace svmh {

namespace {

constexpr off_t header_bytes = sizeof(binary_header);

}  // namespace

binary_header binary_header_of(arma::uword rows, arma::uword cols) {
  static_assert(sizeof(double) == 8, "doubles are IEEE-754 binary64");
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the layout is little-endian");
  binary_header h;
  std::memcpy(h.bytes, "SVMHBIN1", 8);
  for (int i = 0; i < 8; ++i) {
    h.bytes[8 + i] = static_cast<char>((uint64_t{rows} >> (8 * i)) & 0xffu);
    h.bytes[16 + i] = static_cast<char>((uint64_t{cols} >> (8 * i)) & 0xffu);
  }
  return h;
}

void put_binary(text_buffer& out, const arma::mat& draws) {
  const binary_header h = binary_header_of(draws.n_rows, draws.n_cols);
  put_text(out, h.bytes, sizeof h.bytes);
  put_text(out, reinterpret_cast<const char*>(draws.memptr()), draws.n_elem * sizeof(double));
}

int write_at(int fd, const char* p, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t done = ::pwrite(fd, p, n, offset);
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += done;
  }
  return 0;
}

// A block of rows, kept row after row (each path a contiguous copy), is
// turned column-major in tiles that stay in cache, and each column's piece
// written at its place in the file.
int write_binary_rows(int fd, const double* rows, arma::uword n, arma::uword cols,
                      arma::uword file_rows, arma::uword first_row, std::vector<double>& columns) {
  columns.resize(n * cols);
  const arma::uword tile = 8;
  for (arma::uword r0 = 0; r0 < n; r0 += tile) {
    for (arma::uword c0 = 0; c0 < cols; c0 += tile) {
      for (arma::uword r = r0; r < std::min(n, r0 + tile); ++r) {
        for (arma::uword c = c0; c < std::min(cols, c0 + tile); ++c) {
          columns[c * n + r] = rows[r * cols + c];
        }
      }
    }
  }
  for (arma::uword c = 0; c < cols; ++c) {
    const off_t at = header_bytes + static_cast<off_t>(8 * (c * file_rows + first_row));
    if (const int error =
            write_at(fd, reinterpret_cast<const char*>(&columns[c * n]), n * sizeof(double), at)) {
      return error;
    }
  }
  return 0;
}

}  // namespace svmh
