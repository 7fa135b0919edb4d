#include <svmh/path_stream.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "binary_layout.h"
#include "csv_writing.h"

namespace svmh {

// Formats and writes the full blocks of a path_stream, one at a time and in
// their order, on its thread when it has one.
struct block_writer {
  draws_format format = draws_format::csv;
  int fd = -1;
  arma::uword file_rows = 0, cols = 0;
  text_buffer text;                     // CSV
  std::vector<std::string> part_texts;  // CSV: a block's parts formatted side by side
  std::vector<double> columns;          // binary: a block turned column-major
  std::mutex lock;
  std::condition_variable changed;
  std::vector<double> rows;  // the block handed over, row after row
  arma::uword n = 0, first_row = 0;
  bool busy = false, stop = false;
  int error = 0;  // errno of the first write that failed
  std::thread thread;
};

void block_writer_ending::operator()(block_writer* w) const {
  {
    const std::lock_guard<std::mutex> held(w->lock);
    w->stop = true;
  }
  w->changed.notify_all();
  if (w->thread.joinable()) {
    w->thread.join();
  }
  delete w;
}

namespace {

// Formats rows [begin, end) of a block kept row after row into `text`
// (whose capacity is kept from block to block).
void format_block_rows(const double* rows, arma::uword begin, arma::uword end, arma::uword cols,
                       std::string& text) {
  text.resize((end - begin) * csv_line_room(cols));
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
  const arma::uword parts = std::max<arma::uword>(1, std::min<arma::uword>(csv_threads(), n / 16));
  put_parts_in_order(w.text, w.part_texts, parts, [&](arma::uword k, std::string& text) {
    format_block_rows(rows, n * k / parts, n * (k + 1) / parts, w.cols, text);
  });
  flush_text(w.text);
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

int write_csv_header(int fd, const std::string& csv_header) {
  const std::string line = csv_header + "\n";
  return write_all(fd, line.data(), line.size());
}

}  // namespace

path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols) {
  path_stream s;
  s.cols = cols;
  if (format == draws_format::csv) {
    s.error = write_csv_header(fd, csv_header);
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
  s.writer.reset(new block_writer);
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

bool writes_on_its_own_thread(const path_stream& s) {
  return s.writer && s.writer->thread.joinable();
}

}  // namespace svmh
