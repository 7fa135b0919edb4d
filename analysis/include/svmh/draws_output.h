#ifndef SVMH_DRAWS_OUTPUT_H
#define SVMH_DRAWS_OUTPUT_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <armadillo>

namespace svmh {

enum class draws_format { csv, binary };

// Collects output text and hands it on in large pieces.
struct text_buffer {
  int fd = -1;       // where full pieces go; -1 keeps everything in `kept`
  std::string kept;  // the text, when fd is -1
  std::vector<char> piece = std::vector<char>(1 << 20);
  std::size_t used = 0;
  int error = 0;  // errno of the first write that failed
};

// "h_1,h_2,...,h_T".
std::string path_header(arma::uword T);

// The draws as CSV: the header line, then one line per matrix row, each
// number in the shortest form that reads back as the same double and
// non-finite values as nan, inf and -inf. Formatted on `threads` threads (0:
// as many as write_draws uses); the text does not depend on how many.
std::string draws_csv(const std::string& header, const arma::mat& draws, unsigned threads = 0);

// Writes the draws to the file descriptor in the given format, through a
// large buffer. Returns 0, or the errno value of the write that failed.
//
// The binary layout, all little-endian:
//   bytes 0-7    the ASCII text SVMHBIN1
//   bytes 8-15   the row count, an unsigned 64-bit integer
//   bytes 16-23  the column count, an unsigned 64-bit integer
//   then         rows x cols IEEE-754 doubles, column after column
// In Octave or MATLAB:
//   f = fopen(name, 'r', 'ieee-le'); fread(f, 8, '*char');
//   d = fread(f, 2, 'uint64'); X = fread(f, [d(1) d(2)], 'double'); fclose(f);
int write_draws(int fd, draws_format format, const std::string& csv_header, const arma::mat& draws);

// Writes the text to the file descriptor; returns 0 or the errno value of the write that failed.
int write_text(int fd, const std::string& text);

// Formats and writes the full blocks of a path_stream, one at a time and in
// their order. With more than one processor to run on, it does so on a thread
// of its own (and formats CSV on several), so that sampling goes on meanwhile;
// with one, in the sampling thread, as threads would only take turns.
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
  ~block_writer();  // lets a block being written finish, then ends the thread
};

// The paths of a run written as they are made, in the bytes that write_draws
// gives the whole n_keep x T matrix: CSV through a large buffer; binary into
// a file written at offsets (its layout is column after column), so the file
// must be a regular one. Paths are gathered a block of rows at a time, and
// each full block is formatted and written by the writer's thread.
struct path_stream {
  arma::uword cols = 0;
  std::vector<double> block;  // up to block_rows paths, row after row
  arma::uword block_rows = 0, in_block = 0, next_row = 0;
  int error = 0;  // errno of the first write that failed
  std::unique_ptr<block_writer> writer;
};

// Writes the header. The first write error is kept and returned from then on.
path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols);

// Writes the next stored path; returns 0 or the errno value of a failed write.
int add_path(path_stream& stream, const arma::vec& h);

// Writes what is buffered; returns 0 or the errno value of a failed write.
int finish_path_stream(path_stream& stream);

}  // namespace svmh

#endif
