#ifndef SVMH_DRAWS_CSV_H
#define SVMH_DRAWS_CSV_H

// Draws as CSV text: a header line, then one line a draw.

#include <string>

#include <armadillo>

namespace svmh {

// `text` as one field of a CSV line, as RFC 4180 writes it and the table
// reader reads it back: in double quotes, a quote doubled, when it holds a
// comma, a double quote, a line break or space at either end (any that
// split_csv_fields drops: a vertical tab or a form feed too); as it is
// otherwise. Throws only std::bad_alloc.
[[nodiscard]] std::string csv_field(const std::string& text);

// "h_1,h_2,...,h_T". Throws only std::bad_alloc.
[[nodiscard]] std::string path_header(arma::uword T);

// "lambda_1,lambda_2,...,lambda_T": the header of the t errors' scales.
// Throws only std::bad_alloc.
[[nodiscard]] std::string scales_header(arma::uword T);

// The draws as CSV: the header line, then one line per matrix row, each
// number in the shortest form that reads back as the same double
// (number_text) and non-finite values as nan, inf and -inf. Formatted on
// `threads` threads (0: as many as write_draws uses); the text does not
// depend on how many. Throws std::bad_alloc, and std::system_error when a
// thread cannot be started.
[[nodiscard]] std::string draws_csv(const std::string& header, const arma::mat& draws,
                                    unsigned threads = 0);

}  // namespace svmh

#endif
