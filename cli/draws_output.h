#ifndef SVMH_CLI_DRAWS_OUTPUT_H
#define SVMH_CLI_DRAWS_OUTPUT_H

#include <cstdio>
#include <string>

#include <armadillo>

// A CSV text: the header line, then one line per matrix row.
std::string draws_csv(const std::string& header, const arma::mat& draws);

// "h_0,h_1,...,h_{T-1}".
std::string path_header(arma::uword T);

// Writes `content` to `out` and flushes it; throws std::runtime_error on failure.
void write_stream(std::FILE* out, const std::string& content, const std::string& name);

#endif
