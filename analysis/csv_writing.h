#ifndef SVMH_ANALYSIS_CSV_WRITING_H
#define SVMH_ANALYSIS_CSV_WRITING_H

// The writer's own parts, shared by the whole-matrix writer and the streamed
// paths: a buffer that hands text on in large pieces, a CSV line of numbers
// in the shortest round-trip form, and parts of a text formatted side by side
// and put in their order. Not a public header.

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <armadillo>

#include <svmh/task_threads.h>

namespace svmh {

// Collects output text and hands it on in large pieces.
struct text_buffer {
  int fd = -1;       // where full pieces go; -1 keeps everything in `kept`
  std::string kept;  // the text, when fd is -1
  std::vector<char> piece = std::vector<char>(1 << 20);
  std::size_t used = 0;
  int error = 0;  // errno of the first write that failed
  // Where the next write lands in a regular file whose writing to the disk is
  // started as it is written, or -1.
  long long writeback_at = -1;
};

// Writes all of [p, p + n) to fd; returns 0 or the errno value of the write that failed.
int write_all(int fd, const char* p, std::size_t n);

// For a regular file out.fd, has the system start writing each piece to the
// disk as soon as it is written, without waiting for it, so that the flush
// before the file is renamed onto its name finds little left to write while
// the run goes on meanwhile. Does nothing for anything else (a pipe, say).
void start_writeback_as_written(text_buffer& out);

// Writes [p, p + n) to out.fd straight, unless a write has failed.
void write_straight(text_buffer& out, const char* p, std::size_t n);
void put_text(text_buffer& out, const char* text, std::size_t n);
// Hands on what is gathered: to out.fd, or to out.kept.
void flush_text(text_buffer& out);

// The longest CSV line of one row of `cols` numbers, its newline included.
std::size_t csv_line_room(arma::uword cols);

// Writes one row of `cols` numbers as a CSV line at `at`, which has
// csv_line_room(cols) characters of room; returns the end.
char* put_csv_line(char* at, const double* row, arma::uword cols);

// Rows are read from a column-major matrix a few at a time, column by column,
// so that the matrix is read in whole cache lines rather than one element per
// line.
constexpr arma::uword gathered_rows = 8;

// Rows r0 .. r0 + n - 1 of the column-major `m` into `rows`, row after row.
void gather_rows(const arma::mat& m, arma::uword r0, arma::uword n, double* rows);

// The threads CSV is formatted on: the processors, at most eight.
unsigned csv_threads();

// Formats parts 0..parts-1 side by side, part k by format(k, texts[k]) (part 0
// on the calling thread, and those the system refuses a thread for after
// it), then puts them into `out` in their order, so that the text does not
// depend on how many threads ran. A failure inside a thread (memory for its
// text, say) is carried out of it and thrown here, instead of ending the
// process.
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
  helpers.reserve(parts);
  arma::uword threaded = 1;
  for (; threaded < parts; ++threaded) {
    try {
      helpers.emplace_back(part, threaded);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (parts > 0) {
    part(0);
  }
  for (arma::uword k = threaded; k < parts; ++k) {
    part(k);
  }
  for (std::thread& h : helpers) {
    h.join();
  }
  for (arma::uword k = 0; k < parts; ++k) {
    if (failures[k]) {
      std::rethrow_exception(failures[k]);
    }
    put_text(out, texts[k].data(), texts[k].size());
  }
}

// The header line, then the matrix's rows as CSV lines, formatted on
// `threads` threads a batch at a time.
void put_csv(text_buffer& out, const std::string& header, const arma::mat& draws, unsigned threads);

}  // namespace svmh

#endif
