#include "draws_output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

void write_straight(text_buffer& out, const char* p, std::size_t left) {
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
}

void flush(text_buffer& out) {
  if (out.fd < 0) {
    out.kept.append(out.piece.data(), out.used);
    out.used = 0;
    return;
  }
  write_straight(out, out.piece.data(), out.used);
  out.used = 0;
}

void put(text_buffer& out, const char* text, std::size_t n) {
  if (out.fd >= 0 && n >= out.piece.size()) {
    flush(out);
    write_straight(out, text, n);
    return;
  }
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

// Rows are read a block at a time, column by column, so that the column-major
// matrix is read in whole cache lines rather than one element per line.
constexpr arma::uword block_rows = 8;

// Room for one number: to_chars' shortest form of a double is at most 24 characters.
constexpr std::size_t max_number_chars = 32;

// Writes x at `at` in the shortest form that reads back as x (nan for any NaN);
// returns the end.
char* put_number(char* at, double x) {
  if (std::isnan(x)) {
    std::memcpy(at, "nan", 3);
    return at + 3;
  }
  return std::to_chars(at, at + max_number_chars, x).ptr;
}

// Formats rows [begin, end) as CSV lines into `text`, sized here; returns the length.
std::size_t format_rows(const arma::mat& draws, arma::uword begin, arma::uword end,
                        std::vector<char>& text) {
  const arma::uword cols = draws.n_cols;
  text.resize((end - begin) * (cols * (max_number_chars + 1) + 1));
  char* at = text.data();
  std::vector<double> block(block_rows * cols);
  for (arma::uword r0 = begin; r0 < end; r0 += block_rows) {
    const arma::uword rows = std::min(block_rows, end - r0);
    for (arma::uword c = 0; c < cols; ++c) {
      const double* column = draws.colptr(c) + r0;
      for (arma::uword j = 0; j < rows; ++j) {
        block[j * cols + c] = column[j];
      }
    }
    for (arma::uword j = 0; j < rows; ++j) {
      for (arma::uword c = 0; c < cols; ++c) {
        if (c > 0) {
          *at++ = ',';
        }
        at = put_number(at, block[j * cols + c]);
      }
      *at++ = '\n';
    }
  }
  return static_cast<std::size_t>(at - text.data());
}

// Formatting the shortest round-trip form dominates the writing, so rows are
// formatted in parallel, a batch at a time, and written in their order: the
// text is the same whatever the number of threads, and the memory a batch.
// A task takes up to 256 rows, fewer when rows are wide, so that a batch's
// text stays within about 8 MB a thread.
constexpr arma::uword max_rows_per_task = 256;
constexpr std::size_t task_text_bytes = std::size_t{8} << 20;

arma::uword rows_per_task(arma::uword cols) {
  const std::size_t row_bytes = cols * (max_number_chars + 1) + 1;
  return std::max<arma::uword>(
      1, std::min<arma::uword>(max_rows_per_task, task_text_bytes / row_bytes));
}

unsigned default_threads() {
  return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

void put_csv(text_buffer& out, const std::string& header, const arma::mat& draws,
             unsigned threads) {
  put(out, header.data(), header.size());
  put(out, "\n", 1);
  const arma::uword per_task = rows_per_task(draws.n_cols);
  std::vector<std::vector<char>> texts(threads);
  std::vector<std::size_t> lengths(threads);
  // A failure inside a thread (memory for its text, say) is carried out of it
  // and thrown here, instead of ending the process.
  std::vector<std::exception_ptr> failures(threads);
  for (arma::uword batch = 0; batch < draws.n_rows; batch += threads * per_task) {
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < threads; ++k) {
      const arma::uword begin = std::min(draws.n_rows, batch + k * per_task);
      const arma::uword end = std::min(draws.n_rows, begin + per_task);
      lengths[k] = 0;
      if (begin < end) {
        workers.emplace_back([&, k, begin, end] {
          try {
            lengths[k] = format_rows(draws, begin, end, texts[k]);
          } catch (...) {
            failures[k] = std::current_exception();
          }
        });
      }
    }
    for (std::thread& w : workers) {
      w.join();
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) {
        std::rethrow_exception(failure);
      }
    }
    for (unsigned k = 0; k < threads; ++k) {
      put(out, texts[k].data(), lengths[k]);
    }
  }
}

// The binary layout's 24 bytes before the doubles: SVMHBIN1, rows, columns.
struct binary_header {
  char bytes[24];
};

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
  put(out, h.bytes, sizeof h.bytes);
  put(out, reinterpret_cast<const char*>(draws.memptr()), draws.n_elem * sizeof(double));
}

}  // namespace

std::string path_header(arma::uword T) {
  std::string out;
  for (arma::uword t = 0; t < T; ++t) {
    if (t > 0) {
      out += ',';
    }
    out += "h_" + std::to_string(t + 1);
  }
  return out;
}

std::string draws_csv(const std::string& header, const arma::mat& draws, unsigned threads) {
  text_buffer out;
  put_csv(out, header, draws, threads == 0 ? default_threads() : threads);
  flush(out);
  return out.kept;
}

int write_draws(int fd, draws_format format, const std::string& csv_header,
                const arma::mat& draws) {
  text_buffer out;
  out.fd = fd;
  if (format == draws_format::csv) {
    put_csv(out, csv_header, draws, default_threads());
  } else {
    put_binary(out, draws);
  }
  flush(out);
  return out.error;
}

namespace {

// Writes all of [p, p + n) at `offset`; returns 0 or the errno value.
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

// The binary layout's paths are column after column: a block of rows is kept
// row after row (each path a contiguous copy), turned column-major in tiles
// that stay in cache, and each column's piece written at its place in the file.
void flush_binary_block(path_stream& s) {
  if (s.in_block == 0 || s.text.error != 0) {
    s.in_block = 0;
    return;
  }
  const arma::uword n = s.in_block, cols = s.cols, tile = 8;
  for (arma::uword r0 = 0; r0 < n; r0 += tile) {
    for (arma::uword c0 = 0; c0 < cols; c0 += tile) {
      for (arma::uword r = r0; r < std::min(n, r0 + tile); ++r) {
        for (arma::uword c = c0; c < std::min(cols, c0 + tile); ++c) {
          s.columns[c * n + r] = s.block[r * cols + c];
        }
      }
    }
  }
  const arma::uword first_row = s.next_row - n;
  for (arma::uword c = 0; c < cols && s.text.error == 0; ++c) {
    const off_t at = static_cast<off_t>(24 + 8 * (c * s.rows + first_row));
    s.text.error = write_at(s.text.fd, reinterpret_cast<const char*>(&s.columns[c * n]),
                            n * sizeof(double), at);
  }
  s.in_block = 0;
}

}  // namespace

path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols) {
  path_stream s;
  s.format = format;
  s.rows = rows;
  s.cols = cols;
  s.text.fd = fd;
  if (format == draws_format::csv) {
    put(s.text, csv_header.data(), csv_header.size());
    put(s.text, "\n", 1);
    return s;
  }
  const binary_header header = binary_header_of(rows, cols);
  s.text.error = write_at(fd, header.bytes, sizeof header.bytes, 0);
  // About 4 MB of rows a block, so that each column's piece is a long write.
  s.block_rows =
      std::max<arma::uword>(1, (arma::uword{4} << 20) / (8 * std::max<arma::uword>(cols, 1)));
  s.block.assign(s.block_rows * cols, 0.0);
  s.columns.assign(s.block_rows * cols, 0.0);
  return s;
}

int add_path(path_stream& s, const arma::vec& h) {
  if (s.text.error != 0) {
    return s.text.error;
  }
  if (s.format == draws_format::csv) {
    text_buffer& out = s.text;
    const std::size_t need = h.n_elem * (max_number_chars + 1) + 1;
    if (out.used + need > out.piece.size()) {
      flush(out);
    }
    if (need > out.piece.size()) {
      out.piece.resize(need);
    }
    char* at = out.piece.data() + out.used;
    for (arma::uword t = 0; t < h.n_elem; ++t) {
      if (t > 0) {
        *at++ = ',';
      }
      at = put_number(at, h(t));
    }
    *at++ = '\n';
    out.used = static_cast<std::size_t>(at - out.piece.data());
  } else {
    std::memcpy(&s.block[s.in_block * s.cols], h.memptr(), s.cols * sizeof(double));
    ++s.in_block;
    ++s.next_row;
    if (s.in_block == s.block_rows) {
      flush_binary_block(s);
    }
  }
  return s.text.error;
}

int finish_path_stream(path_stream& s) {
  if (s.format == draws_format::csv) {
    flush(s.text);
  } else {
    flush_binary_block(s);
  }
  return s.text.error;
}
