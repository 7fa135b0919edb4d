#ifndef SVMH_SERIES_INPUT_H
#define SVMH_SERIES_INPUT_H

#include <cstdio>
#include <string>

#include <armadillo>

namespace svmh {

// Reads one number per line; blank lines are skipped. Throws
// std::invalid_argument naming the line of anything that is not a number, and
// for a file that cannot be read or holds no number.
arma::vec read_series(std::FILE* in, const std::string& name);

}  // namespace svmh

#endif
