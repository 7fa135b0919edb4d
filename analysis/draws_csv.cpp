#include <svmh/draws_csv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include "csv_writing.h"

namespace svmh {

// write may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is simply made again.
int write_all(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno != EINTR) {
        return errno;
      }
      continue;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

void start_writeback_as_written(text_buffer& out) {
  struct stat st;
  if (out.fd < 0 || ::fstat(out.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
  // Writing may start past the beginning of the file, so the count starts from the descriptor's
  // present position.
  const off_t at = ::lseek(out.fd, 0, SEEK_CUR);
  out.writeback_at = at < 0 ? -1 : static_cast<long long>(at);
}

void write_straight(text_buffer& out, const char* p, std::size_t n) {
  if (out.error != 0) {
    return;
  }
  out.error = write_all(out.fd, p, n);
  if (out.error == 0 && out.writeback_at >= 0 && n > 0) {
    // Only a request: a refusal changes nothing but when the bytes reach the disk.
    ::sync_file_range(out.fd, static_cast<off_t>(out.writeback_at), static_cast<off_t>(n),
                      SYNC_FILE_RANGE_WRITE);
    // Kept in step with the bytes written, so that the next request covers just the next piece.
    out.writeback_at += static_cast<long long>(n);
  }
}

void flush_text(text_buffer& out) {
  if (out.fd < 0) {
    out.kept.append(out.piece.data(), out.used);
    out.used = 0;
    return;
  }
  write_straight(out, out.piece.data(), out.used);
  // Emptied even after a failed write, so that put_text always finds room again.
  out.used = 0;
}

void put_text(text_buffer& out, const char* text, std::size_t n) {
  // A text as large as the whole buffer goes out without being copied, but what was gathered
  // before it must go first to keep the order.
  if (out.fd >= 0 && n >= out.piece.size()) {
    flush_text(out);
    write_straight(out, text, n);
    return;
  }
  while (n > 0) {
    const std::size_t room = std::min(n, out.piece.size() - out.used);
    std::memcpy(out.piece.data() + out.used, text, room);
    out.used += room;
    text += room;
    n -= room;
    // Flushed as soon as it is full, so each pass starts with some room; with none, the loop would
    // copy nothing and never end.
    if (out.used == out.piece.size()) {
      flush_text(out);
    }
  }
}

// Each number is counted with a comma and the line with a newline. The last number has no comma,
// so a line leaves at least one character over.
std::size_t csv_line_room(arma::uword cols) {
  return cols * (max_number_text_chars + 1) + 1;
}

char* put_csv_line(char* at, const double* row, arma::uword cols) {
  for (arma::uword t = 0; t < cols; ++t) {
    if (t > 0) {
      *at++ = ',';
    }
    at = put_number_text(at, row[t]);
  }
  *at++ = '\n';
  return at;
}

void gather_rows(const arma::mat& m, arma::uword r0, arma::uword n, double* rows) {
  const arma::uword cols = m.n_cols;
  for (arma::uword c = 0; c < cols; ++c) {
    const double* column = m.colptr(c) + r0;
    for (arma::uword j = 0; j < n; ++j) {
      // With 3 columns, column 2 of the block's row 1 goes to index 1 * 3 + 2 = 5.
      rows[j * cols + c] = column[j];
    }
  }
}

unsigned csv_threads() {
  return std::min(8u, available_processors());
}

namespace {

// Formats rows [begin, end) of the matrix as CSV lines into `text` (whose
// capacity is kept from batch to batch).
void format_rows(const arma::mat& draws, arma::uword begin, arma::uword end, std::string& text) {
  const arma::uword cols = draws.n_cols;
  // Room for the longest possible lines, since put_csv_line tests no bounds; the text is cut to
  // its true length at the end.
  text.resize((end - begin) * csv_line_room(cols));
  char* const first = &text[0];
  char* at = first;
  std::vector<double> block(gathered_rows * cols);
  for (arma::uword r0 = begin; r0 < end; r0 += gathered_rows) {
    const arma::uword rows = std::min(gathered_rows, end - r0);
    gather_rows(draws, r0, rows, block.data());
    for (arma::uword j = 0; j < rows; ++j) {
      at = put_csv_line(at, &block[j * cols], cols);
    }
  }
  text.resize(static_cast<std::size_t>(at - first));
}

// Formatting the shortest round-trip form dominates the writing, so rows are
// formatted in parallel, a batch at a time, and written in their order: the
// text is the same whatever the number of threads, and the memory a batch.
// A task takes up to 256 rows, fewer when rows are wide, so that a batch's
// text stays within about 8 MB a thread.
constexpr arma::uword max_rows_per_task = 256;
constexpr std::size_t task_text_bytes = std::size_t{8} << 20;

// At 100000 bytes a line, 8388608 / 100000 gives 83 rows. A line longer than the whole limit gives
// 0, raised to 1 so that the work still advances.
arma::uword rows_per_task(arma::uword cols) {
  return std::max<arma::uword>(
      1, std::min<arma::uword>(max_rows_per_task, task_text_bytes / csv_line_room(cols)));
}

}  // namespace

// Needs at least one thread: with none the batch would have no rows and the loop would not
// advance.
void put_csv(text_buffer& out, const std::string& header, const arma::mat& draws,
             unsigned threads) {
  put_text(out, header.data(), header.size());
  put_text(out, "\n", 1);
  const arma::uword per_task = rows_per_task(draws.n_cols);
  const arma::uword per_batch = threads * per_task;
  // Outlives the batches so that the strings' memory is used again.
  std::vector<std::string> texts;
  for (arma::uword batch = 0; batch < draws.n_rows; batch += per_batch) {
    const arma::uword rows = std::min(draws.n_rows - batch, per_batch);
    // The division rounds up so that a short last part gets a task: 600 rows at 256 a task make 3
    // tasks, of 256, 256 and 88 rows.
    put_parts_in_order(out, texts, (rows + per_task - 1) / per_task,
                       [&](arma::uword k, std::string& text) {
                         const arma::uword begin = batch + k * per_task;
                         format_rows(draws, begin, std::min(draws.n_rows, begin + per_task), text);
                       });
  }
}

namespace {

std::string numbered_header(const char* name, arma::uword T) {
  std::string out;
  for (arma::uword t = 0; t < T; ++t) {
    if (t > 0) {
      out += ',';
    }
    out += name + std::to_string(t + 1);
  }
  return out;
}

}  // namespace

std::string path_header(arma::uword T) {
  return numbered_header("h_", T);
}

std::string scales_header(arma::uword T) {
  return numbered_header("lambda_", T);
}

std::string draws_csv(const std::string& header, const arma::mat& draws, unsigned threads) {
  text_buffer out;
  put_csv(out, header, draws, threads == 0 ? csv_threads() : threads);
  // The buffer has no descriptor, so the text reaches kept only through a flush, and the last
  // piece is seldom full.
  flush_text(out);
  return out.kept;
}

std::string csv_field(const std::string& text) {
  // Quoted wherever the reader would otherwise split it or drop its space.
  const bool plain =
      text.find_first_of(",\"\r\n") == std::string::npos && without_outer_space(text) == text;
  if (plain) {
    return text;
  }
  std::string field = "\"";
  for (const char c : text) {
    field += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return field + "\"";
}

}  // namespace svmh
