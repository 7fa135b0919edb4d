#ifndef SVMH_CLI_TABLE_INPUT_H
#define SVMH_CLI_TABLE_INPUT_H

#include <string>
#include <vector>

#include <armadillo>

namespace svmh {

// Which columns of a CSV table to read.
struct column_choice {
  std::string column;       // the series; empty: the one numeric column besides the dates
  std::string date_column;  // empty: a column named date or time, if there is one
};

// A series with what the file said about it.
struct series_input {
  arma::vec values;
  std::vector<std::string> dates;  // one per value; empty without a date column
  std::string name;                // the column's name; empty for a file of numbers alone
};

// Reads a series from its text. Two kinds of file:
// - one number a line (read_series), when the first line that is not blank
//   holds no comma and is a number, or is not a name;
// - a CSV table: comma-separated fields (double quotes around a field are
//   dropped), a header of column names when the first line is one (every
//   field a name, starting with a letter or an underscore), columns chosen by
//   name (exactly, or else in any case when only one matches) or, without a
//   header, by number from 1. The date column is carried as text. A UTF-8
//   byte-order mark at the start is dropped.
// Throws std::invalid_argument naming the line or column at fault.
series_input parse_series_text(const std::string& text, const std::string& name,
                               const column_choice& choice);

// The same from a path; "-" reads standard input.
series_input read_series_input(const std::string& path, const column_choice& choice);

// Log returns scale * (log p_t - log p_{t-1}) from prices (percent for scale 100),
// each with the date of its later price. Throws std::invalid_argument for a
// price that is not a positive finite number, or fewer than two prices.
series_input returns_from_prices(const series_input& prices, double scale);

}  // namespace svmh

#endif
