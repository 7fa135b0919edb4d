#ifndef SVMH_ANALYSIS_BINARY_LAYOUT_H
#define SVMH_ANALYSIS_BINARY_LAYOUT_H

// The binary layout of draws (write_draws in <svmh/draws_output.h> documents
// it): 24 bytes of header, then the doubles column after column. Written
// whole through a text buffer, or a block of rows at a time at its offsets.
// Not a public header.

#include <vector>

#include <armadillo>

#include <sys/types.h>

#include "csv_writing.h"

namespace svmh {

// The 24 bytes before the doubles: SVMHBIN1, the rows, the columns.
struct binary_header {
  char bytes[24];
};

binary_header binary_header_of(arma::uword rows, arma::uword cols);

// The whole matrix in the layout.
void put_binary(text_buffer& out, const arma::mat& draws);

// Writes all of [p, p + n) at `offset`; returns 0 or the errno value.
int write_at(int fd, const char* p, std::size_t n, off_t offset);

// Writes n rows, kept row after row, as rows first_row.. of a file of
// file_rows x cols doubles in the layout: each column's piece at its place.
// `columns` is room of the caller's, kept from block to block. Returns 0 or
// the errno value of the write that failed.
int write_binary_rows(int fd, const double* rows, arma::uword n, arma::uword cols,
                      arma::uword file_rows, arma::uword first_row, std::vector<double>& columns);

}  // namespace svmh

#endif
