#include <svmh/path_stream.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <svmh/number_text.h>
#include "binary_layout.h"
#include "csv_writing.h"

namespace svmh {

// Formats and writes the full blocks of a path_stream, one at a time and in
// their order, on its thread when it has one.
struct block_writer {
  draws_format format = draws_format::csv;
  int fd = -1;
  arma::uword cols = 0;
  text_buffer text;                     // the file's bytes go through it
  std::vector<std::string> part_texts;  // CSV: a block's parts formatted side by side
  std::mutex lock;
  std::condition_variable changed;
  std::vector<double> rows;  // the block handed over, row after row
  arma::uword n = 0;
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

// Formats values [begin, end) of a block kept row after row (value i is
// column i % cols of row i / cols) into `text` (whose capacity is kept from
// block to block), each followed by a comma, or by a newline at the end of
// its row: the block's CSV lines cut anywhere between two numbers.
void format_block_values(const double* values, arma::uword begin, arma::uword end, arma::uword cols,
                         std::string& text) {
  text.resize((end - begin) * (max_number_text_chars + 1));
  char* const first = &text[0];
  char* at = first;
  arma::uword c = begin % cols;
  for (arma::uword i = begin; i < end; ++i) {
    at = put_number_text(at, values[i]);
    if (++c == cols) {
      *at++ = '\n';
      c = 0;
    } else {
      *at++ = ',';
    }
  }
  text.resize(static_cast<std::size_t>(at - first));
}

// Writes a block's n rows as CSV lines: its numbers cut into consecutive
// parts of about the same count, whatever the rows' length, formatted side
// by side (one part on one processor) and written in their order.
void write_csv_rows(block_writer& w, const double* rows, arma::uword n) {
  if (w.cols == 0) {
    const std::string empty_lines(n, '\n');
    put_text(w.text, empty_lines.data(), empty_lines.size());
    flush_text(w.text);
    return;
  }
  const arma::uword values = n * w.cols;
  const arma::uword parts =
      std::max<arma::uword>(1, std::min<arma::uword>(csv_threads(), values / 4096));
  put_parts_in_order(w.text, w.part_texts, parts, [&](arma::uword k, std::string& text) {
    format_block_values(rows, values * k / parts, values * (k + 1) / parts, w.cols, text);
  });
  flush_text(w.text);
}

// Writes the n rows of a block; returns 0 or the errno value of a failed
// write. Binary rows are the file's bytes as they are, written straight.
int write_block(block_writer& w, const double* rows, arma::uword n) {
  try {
    if (w.format == draws_format::csv) {
      write_csv_rows(w, rows, n);
    } else {
      write_straight(w.text, reinterpret_cast<const char*>(rows), n * w.cols * sizeof(double));
    }
    return w.text.error;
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
    const int error = write_block(w, w.rows.data(), w.n);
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
  if (!w.thread.joinable()) {
    if (s.error == 0 && s.in_block > 0) {
      s.error = write_block(w, s.block.data(), s.in_block);
    }
    s.in_block = 0;
    return;
  }
  std::unique_lock<std::mutex> held(w.lock);
  w.changed.wait(held, [&] { return !w.busy; });
  if (w.error == 0 && s.in_block > 0) {
    std::swap(w.rows, s.block);
    w.n = s.in_block;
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

path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols) {
  path_stream s;
  s.cols = cols;
  s.writer.reset(new block_writer);
  block_writer& w = *s.writer;
  w.format = format;
  w.fd = fd;
  w.text.fd = fd;
  w.cols = cols;
  start_writeback_as_written(w.text);
  if (format == draws_format::csv) {
    put_text(w.text, csv_header.data(), csv_header.size());
    put_text(w.text, "\n", 1);
  } else {
    const binary_header header = binary_header_of(rows, cols);
    put_text(w.text, header.bytes, sizeof header.bytes);
  }
  flush_text(w.text);
  s.error = w.text.error;
  // About 4 MB of rows a block for binary, each block one long write; 1 MB
  // for CSV, whose text is up to four times as large.
  const arma::uword block_bytes =
      format == draws_format::csv ? arma::uword{1} << 20 : arma::uword{4} << 20;
  s.block_rows = std::max<arma::uword>(1, block_bytes / (8 * std::max<arma::uword>(cols, 1)));
  s.block.assign(s.block_rows * cols, 0.0);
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
