#include <svmh/draws_output.h>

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

#include <sched.h>
#include <unistd.h>

namespace svmh {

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

// Writes one path as a CSV line at `at`, which has room for it; returns the end.
char* put_csv_line(char* at, const double* row, arma::uword cols) {
  for (arma::uword t = 0; t < cols; ++t) {
    if (t > 0) {
      *at++ = ',';
    }
    at = put_number(at, row[t]);
  }
  *at++ = '\n';
  return at;
}

// Formats rows [begin, end) of the matrix as CSV lines into `text` (whose
// capacity is kept from batch to batch).
void format_rows(const arma::mat& draws, arma::uword begin, arma::uword end, std::string& text) {
  const arma::uword cols = draws.n_cols;
  text.resize((end - begin) * (cols * (max_number_chars + 1) + 1));
  char* const first = &text[0];
  char* at = first;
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
      at = put_csv_line(at, &block[j * cols], cols);
    }
  }
  text.resize(static_cast<std::size_t>(at - first));
}

// Formats parts 0..parts-1 side by side, part k by format(k, texts[k]) (part 0
// on the calling thread), then puts them into `out` in their order, so that
// the text does not depend on how many threads ran. A failure inside a thread
// (memory for its text, say) is carried out of it and thrown here, instead of
// ending the process.
template <typename Format>
void put_parts_in_order(text_buffer& out, std::vector<std::string>& texts, arma::uword parts,
                        Format format) {
  if (texts.size() < parts) {
    texts.resize(parts);
  }
  std::vector<std::exception_ptr> failures(parts);
  auto part = [&](arma::uword k) {
    try {
      format(k, texts[k]);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (arma::uword k = 1; k < parts; ++k) {
    helpers.emplace_back(part, k);
  }
  if (parts > 0) {
    part(0);
  }
  for (std::thread& h : helpers) {
    h.join();
  }
  for (arma::uword k = 0; k < parts; ++k) {
    if (failures[k]) {
      std::rethrow_exception(failures[k]);
    }
    put(out, texts[k].data(), texts[k].size());
  }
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

// The processors this process may run on (taskset and cgroup cpusets narrow them).
unsigned available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned default_threads() {
  return std::min(8u, available_processors());
}

void put_csv(text_buffer& out, const std::string& header, const arma::mat& draws,
             unsigned threads) {
  put(out, header.data(), header.size());
  put(out, "\n", 1);
  const arma::uword per_task = rows_per_task(draws.n_cols);
  const arma::uword per_batch = threads * per_task;
  std::vector<std::string> texts;
  for (arma::uword batch = 0; batch < draws.n_rows; batch += per_batch) {
    const arma::uword rows = std::min(draws.n_rows - batch, per_batch);
    put_parts_in_order(out, texts, (rows + per_task - 1) / per_task,
                       [&](arma::uword k, std::string& text) {
                         const arma::uword begin = batch + k * per_task;
                         format_rows(draws, begin, std::min(draws.n_rows, begin + per_task), text);
                       });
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

int write_text(int fd, const std::string& text) {
  text_buffer out;
  out.fd = fd;
  write_straight(out, text.data(), text.size());
  return out.error;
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

// Formats rows [begin, end) of a block kept row after row into `text`
// (whose capacity is kept from block to block).
void format_block_rows(const double* rows, arma::uword begin, arma::uword end, arma::uword cols,
                       std::string& text) {
  text.resize((end - begin) * (cols * (max_number_chars + 1) + 1));
  char* const first = &text[0];
  char* at = first;
  for (arma::uword r = begin; r < end; ++r) {
    at = put_csv_line(at, rows + r * cols, cols);
  }
  text.resize(static_cast<std::size_t>(at - first));
}

// Writes a block's n rows as CSV lines: cut into consecutive parts formatted
// side by side (one part on one processor) and written in their order.
void write_csv_rows(block_writer& w, const double* rows, arma::uword n) {
  const arma::uword parts =
      std::max<arma::uword>(1, std::min<arma::uword>(default_threads(), n / 16));
  put_parts_in_order(w.text, w.part_texts, parts, [&](arma::uword k, std::string& text) {
    format_block_rows(rows, n * k / parts, n * (k + 1) / parts, w.cols, text);
  });
  flush(w.text);
}

// The binary layout's paths are column after column: a block of rows, kept
// row after row (each path a contiguous copy), is turned column-major in tiles
// that stay in cache, and each column's piece written at its place in the file.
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
    const off_t at = static_cast<off_t>(24 + 8 * (c * file_rows + first_row));
    if (const int error =
            write_at(fd, reinterpret_cast<const char*>(&columns[c * n]), n * sizeof(double), at)) {
      return error;
    }
  }
  return 0;
}

// Writes n rows of a block, the first of them row first_row of the file;
// returns 0 or the errno value of a failed write.
int write_block(block_writer& w, const double* rows, arma::uword n, arma::uword first_row) {
  try {
    if (w.format == draws_format::csv) {
      write_csv_rows(w, rows, n);
      return w.text.error;
    }
    return write_binary_rows(w.fd, rows, n, w.cols, w.file_rows, first_row, w.columns);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// The writer's thread: each block handed over is written whole before the
// next is taken; after a failed write the rest are not written.
void run_block_writer(block_writer& w) {
  std::unique_lock<std::mutex> held(w.lock);
  for (;;) {
    w.changed.wait(held, [&] { return w.busy || w.stop; });
    if (!w.busy) {
      return;
    }
    held.unlock();
    const int error = write_block(w, w.rows.data(), w.n, w.first_row);
    held.lock();
    if (w.error == 0) {
      w.error = error;
    }
    w.busy = false;
    w.changed.notify_all();
  }
}

// Writes the filled part of the stream's block, or gives it to the writer's
// thread once that is done with the one before, taking back that block's
// buffer to fill next.
void hand_over_block(path_stream& s) {
  block_writer& w = *s.writer;
  const arma::uword first_row = s.next_row - s.in_block;
  if (!w.thread.joinable()) {
    if (s.error == 0 && s.in_block > 0) {
      s.error = write_block(w, s.block.data(), s.in_block, first_row);
    }
    s.in_block = 0;
    return;
  }
  std::unique_lock<std::mutex> held(w.lock);
  w.changed.wait(held, [&] { return !w.busy; });
  if (w.error == 0 && s.in_block > 0) {
    std::swap(w.rows, s.block);
    w.n = s.in_block;
    w.first_row = first_row;
    w.busy = true;
    w.changed.notify_all();
  }
  s.in_block = 0;
  if (s.error == 0) {
    s.error = w.error;
  }
}

// Waits until the writer's thread has written every block handed over.
void wait_for_writer(path_stream& s) {
  block_writer& w = *s.writer;
  std::unique_lock<std::mutex> held(w.lock);
  w.changed.wait(held, [&] { return !w.busy; });
  if (s.error == 0) {
    s.error = w.error;
  }
}

}  // namespace

block_writer::~block_writer() {
  {
    const std::lock_guard<std::mutex> held(lock);
    stop = true;
  }
  changed.notify_all();
  if (thread.joinable()) {
    thread.join();
  }
}

path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols) {
  path_stream s;
  s.cols = cols;
  if (format == draws_format::csv) {
    text_buffer header;
    header.fd = fd;
    put(header, csv_header.data(), csv_header.size());
    put(header, "\n", 1);
    flush(header);
    s.error = header.error;
  } else {
    const binary_header header = binary_header_of(rows, cols);
    s.error = write_at(fd, header.bytes, sizeof header.bytes, 0);
  }
  // About 4 MB of rows a block for binary, so that each column's piece is a
  // long write; 1 MB for CSV, whose text is up to four times as large.
  const arma::uword block_bytes =
      format == draws_format::csv ? arma::uword{1} << 20 : arma::uword{4} << 20;
  s.block_rows = std::max<arma::uword>(1, block_bytes / (8 * std::max<arma::uword>(cols, 1)));
  s.block.assign(s.block_rows * cols, 0.0);
  s.writer = std::make_unique<block_writer>();
  block_writer& w = *s.writer;
  w.format = format;
  w.fd = fd;
  w.text.fd = fd;
  w.file_rows = rows;
  w.cols = cols;
  if (available_processors() > 1) {
    w.rows.assign(s.block_rows * cols, 0.0);
    w.thread = std::thread([&w] { run_block_writer(w); });
  }
  return s;
}

int add_path(path_stream& s, const arma::vec& h) {
  if (s.error != 0) {
    return s.error;
  }
  std::memcpy(&s.block[s.in_block * s.cols], h.memptr(), s.cols * sizeof(double));
  ++s.in_block;
  ++s.next_row;
  if (s.in_block == s.block_rows) {
    hand_over_block(s);
  }
  return s.error;
}

int finish_path_stream(path_stream& s) {
  if (s.writer) {
    if (s.error == 0) {
      hand_over_block(s);
    }
    if (s.writer->thread.joinable()) {
      wait_for_writer(s);
    }
  }
  return s.error;
}

}  // namespace svmh
