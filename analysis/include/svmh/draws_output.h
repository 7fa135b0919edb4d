#ifndef SVMH_DRAWS_OUTPUT_H
#define SVMH_DRAWS_OUTPUT_H

// Draws written to a file descriptor, as CSV text or in the binary layout.

#include <string>

#include <armadillo>

#include <svmh/draws_csv.h>

namespace svmh {

enum class draws_format { csv, binary };

// Writes the draws to the file descriptor in the given format, through a
// large buffer: CSV as draws_csv gives them (the header line first), or the
// binary layout, all little-endian:
//   bytes 0-7    the ASCII text SVMHBIN2
//   bytes 8-15   the row count, an unsigned 64-bit integer
//   bytes 16-23  the column count, an unsigned 64-bit integer
//   then         rows x cols IEEE-754 doubles, row after row (a draw's
//                values, a path say, side by side)
// so that a file is written from its start to its end, as the paths are made.
// Files of the earlier layout, SVMHBIN1, differ only in the doubles' order:
// column after column. In Octave or MATLAB, svmh_read_binary(name) reads
// either (in Python, svmh.read_binary), or for SVMHBIN2:
//   f = fopen(name, 'r', 'ieee-le'); fread(f, 8, '*char');
//   d = fread(f, 2, 'uint64'); X = fread(f, [d(2) d(1)], 'double')'; fclose(f);
// Returns 0, or the errno value of the write that failed. Throws
// std::bad_alloc, and std::system_error when a thread cannot be started.
int write_draws(int fd, draws_format format, const std::string& csv_header, const arma::mat& draws);

// Writes the text to the file descriptor; returns 0 or the errno value of the
// write that failed. Throws nothing.
int write_text(int fd, const std::string& text);

}  // namespace svmh

#endif
