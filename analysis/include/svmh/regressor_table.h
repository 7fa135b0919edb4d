#ifndef SVMH_REGRESSOR_TABLE_H
#define SVMH_REGRESSOR_TABLE_H

// A CSV table of regressors for the model of the returns' mean.

#include <string>
#include <vector>

#include <armadillo>

namespace svmh {

// A table of regressors: a header of names, then one line a day; every
// column a regressor but the dates' (named date or time, in any case, or
// pandas' unnamed index), each value a finite number.
struct regressor_table {
  std::vector<std::string> names;  // one a regressor
  arma::mat values;                // a row a day, a column a regressor
  std::vector<std::string> dates;  // one a row; empty without a date column
};

// Reads one as the series' tables are read (fields, quotes, the byte-order
// mark). Throws std::invalid_argument naming the file and the line and
// column at fault: no header, no regressor, an empty or non-finite value.
regressor_table parse_regressor_text(const std::string& text, const std::string& name);
// The same from a path; "-" reads standard input.
regressor_table read_regressor_table(const std::string& path);

}  // namespace svmh

#endif
