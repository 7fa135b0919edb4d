#ifndef SVMH_CLI_DRAWS_OUTPUT_H
#define SVMH_CLI_DRAWS_OUTPUT_H

#include <string>

#include <armadillo>

enum class draws_format { csv, binary };

// "h_0,h_1,...,h_{T-1}".
std::string path_header(arma::uword T);

// The draws as CSV: the header line, then one line per matrix row, each
// number in the shortest form that reads back as the same double and
// non-finite values as nan, inf and -inf.
std::string draws_csv(const std::string& header, const arma::mat& draws);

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
