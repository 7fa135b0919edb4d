#include "draws_output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// Collects output text and hands it on in large pieces.
struct text_buffer {
  int fd = -1;       // where full pieces go; -1 keeps everything in `kept`
  std::string kept;  // the text, when fd is -1
  std::vector<char> piece = std::vector<char>(1 << 20);
  std::size_t used = 0;
  int error = 0;
};

void flush(text_buffer& out) {
  if (out.fd < 0) {
    out.kept.append(out.piece.data(), out.used);
    out.used = 0;
    return;
  }
  const char* p = out.piece.data();
  std::size_t left = out.used;
  while (left > 0 && out.error == 0) {
    const ssize_t n = ::write(out.fd, p, left);
    if (n < 0) {
      if (errno != EINTR) {
        out.error = errno;
      }
      continue;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  out.used = 0;
}

// Room for at least `n` more characters.
char* reserve(text_buffer& out, std::size_t n) {
  if (out.piece.size() - out.used < n) {
    flush(out);
  }
  return out.piece.data() + out.used;
}

void put(text_buffer& out, const char* text, std::size_t n) {
  while (n > 0) {
    const std::size_t room = std::min(n, out.piece.size() - out.used);
    std::memcpy(out.piece.data() + out.used, text, room);
    out.used += room;
    text += room;
    n -= room;
    if (out.used == out.piece.size()) {
      flush(out);
    }
  }
}

void put_number(text_buffer& out, double x) {
  char* at = reserve(out, 32);
  if (std::isnan(x)) {
    std::memcpy(at, "nan", 3);
    out.used += 3;
    return;
  }
  out.used += static_cast<std::size_t>(std::to_chars(at, at + 32, x).ptr - at);
}

// Rows are read a block at a time, column by column, so that the column-major
// matrix is read in whole cache lines rather than one element per line.
constexpr arma::uword block_rows = 8;

void put_csv(text_buffer& out, const std::string& header, const arma::mat& draws) {
  put(out, header.data(), header.size());
  put(out, "\n", 1);
  const arma::uword cols = draws.n_cols;
  std::vector<double> block(block_rows * cols);
  for (arma::uword r0 = 0; r0 < draws.n_rows; r0 += block_rows) {
    const arma::uword rows = std::min(block_rows, draws.n_rows - r0);
    for (arma::uword c = 0; c < cols; ++c) {
      const double* column = draws.colptr(c) + r0;
      for (arma::uword j = 0; j < rows; ++j) {
        block[j * cols + c] = column[j];
      }
    }
    for (arma::uword j = 0; j < rows; ++j) {
      for (arma::uword c = 0; c < cols; ++c) {
        if (c > 0) {
          put(out, ",", 1);
        }
        put_number(out, block[j * cols + c]);
      }
      put(out, "\n", 1);
    }
  }
}

void put_u64_le(text_buffer& out, uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<char>((v >> (8 * i)) & 0xffu);
  }
  put(out, bytes, 8);
}

void put_binary(text_buffer& out, const arma::mat& draws) {
  static_assert(sizeof(double) == 8, "doubles are IEEE-754 binary64");
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the layout is little-endian");
  put(out, "SVMHBIN1", 8);
  put_u64_le(out, draws.n_rows);
  put_u64_le(out, draws.n_cols);
  put(out, reinterpret_cast<const char*>(draws.memptr()), draws.n_elem * sizeof(double));
}

}  // namespace

std::string path_header(arma::uword T) {
  std::string out;
  for (arma::uword t = 0; t < T; ++t) {
    if (t > 0) {
      out += ',';
    }
    out += "h_" + std::to_string(t);
  }
  return out;
}

std::string draws_csv(const std::string& header, const arma::mat& draws) {
  text_buffer out;
  put_csv(out, header, draws);
  flush(out);
  return out.kept;
}

int write_draws(int fd, draws_format format, const std::string& csv_header,
                const arma::mat& draws) {
  text_buffer out;
  out.fd = fd;
  if (format == draws_format::csv) {
    put_csv(out, csv_header, draws);
  } else {
    put_binary(out, draws);
  }
  flush(out);
  return out.error;
}
