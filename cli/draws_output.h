#ifndef SVMH_CLI_DRAWS_OUTPUT_H
#define SVMH_CLI_DRAWS_OUTPUT_H

#include <string>
#include <vector>

#include <armadillo>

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

// The paths of a run written as they are made, in the bytes that write_draws
// gives the whole n_keep x T matrix: CSV through a large buffer; binary into
// a file written at offsets (its layout is column after column), a block of
// rows at a time, so the file must be a regular one.
struct path_stream {
  draws_format format = draws_format::csv;
  text_buffer text;
  arma::uword rows = 0, cols = 0;
  std::vector<double> block;    // binary: up to block_rows paths, row after row
  std::vector<double> columns;  // the same turned column-major, for writing
  arma::uword block_rows = 0, in_block = 0, next_row = 0;
};

// Writes the header. The first write error is kept and returned from then on.
path_stream start_path_stream(int fd, draws_format format, const std::string& csv_header,
                              arma::uword rows, arma::uword cols);

// Writes the next stored path; returns 0 or the errno value of a failed write.
int add_path(path_stream& stream, const arma::vec& h);

// Writes what is buffered; returns 0 or the errno value of a failed write.
int finish_path_stream(path_stream& stream);

#endif
