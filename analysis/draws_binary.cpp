/*
 * Builds the binary header and puts a matrix behind it through a text_buffer, turning column-major
 * storage into rows a block at a time.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "binary_layout.h"

namespace svmh {

binary_header binary_header_of(arma::uword rows, arma::uword cols) {
  static_assert(sizeof(double) == 8, "doubles are IEEE-754 binary64");
  // The doubles are copied as they lie in memory, so the machine's byte order must be the
  // layout's.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the layout is little-endian");
  binary_header h;
  std::memcpy(h.bytes, "SVMHBIN2", 8);
  for (int i = 0; i < 8; ++i) {
    // The lowest byte goes first: 1000 rows, 0x3E8, give the bytes E8 03 and six zeros.
    h.bytes[8 + i] = static_cast<char>((uint64_t{rows} >> (8 * i)) & 0xffu);
    h.bytes[16 + i] = static_cast<char>((uint64_t{cols} >> (8 * i)) & 0xffu);
  }
  return h;
}

// The column-major matrix is turned row after row a few rows at a time.
void put_binary(text_buffer& out, const arma::mat& draws) {
  const binary_header h = binary_header_of(draws.n_rows, draws.n_cols);
  put_text(out, h.bytes, sizeof h.bytes);
  const arma::uword cols = draws.n_cols;
  std::vector<double> rows(gathered_rows * cols);
  for (arma::uword r0 = 0; r0 < draws.n_rows; r0 += gathered_rows) {
    // The last block may be short: 20 rows go out as 8, 8 and 4.
    const arma::uword n = std::min(gathered_rows, draws.n_rows - r0);
    gather_rows(draws, r0, n, rows.data());
    put_text(out, reinterpret_cast<const char*>(rows.data()), n * cols * sizeof(double));
  }
}

}  // namespace svmh
