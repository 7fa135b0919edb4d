#ifndef SVMH_CLI_DRAWS_OUTPUT_H
#define SVMH_CLI_DRAWS_OUTPUT_H

#include <string>

#include <armadillo>

enum class draws_format { csv, binary };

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

#endif
