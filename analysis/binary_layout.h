#ifndef SVMH_ANALYSIS_BINARY_LAYOUT_H
#define SVMH_ANALYSIS_BINARY_LAYOUT_H

// The binary layout of draws (write_draws in <svmh/draws_output.h> documents
// it): 24 bytes of header, then the doubles row after row, so that a file is
// written from its start to its end, whole or a block of rows at a time.
// Not a public header.

#include <armadillo>

#include "csv_writing.h"

namespace svmh {

// The 24 bytes before the doubles: SVMHBIN2, the rows, the columns.
struct binary_header {
  char bytes[24];
};

binary_header binary_header_of(arma::uword rows, arma::uword cols);

// The whole matrix in the layout.
void put_binary(text_buffer& out, const arma::mat& draws);

}  // namespace svmh

#endif
