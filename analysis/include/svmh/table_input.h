#ifndef SVMH_TABLE_INPUT_H
#define SVMH_TABLE_INPUT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <armadillo>

namespace svmh {

// Which columns of a CSV table to read.
struct column_choice {
  std::string column;         // the series; empty: the one column besides the dates and the index
  std::string date_column;    // empty: a column named date or time, or the unnamed index
  bool missing_days = false;  // an empty field of the series' column is a missing day, NaN
};

// How a front end names its options in a refusal of its columns; the tool's
// are {"--column", "--column NAME", "--date-column", "--date-column NAME",
// "rename one in the header line"}.
struct column_option_words {
  std::string column;        // the option naming the series' column
  std::string column_usage;  // it with a value, as a refusal advises it
  std::string date_column;   // the option naming the dates' column
  std::string date_column_usage;
  std::string rename;  // what to do of two columns of one name
};

// The positions (from 0) of a table's series and of its dates.
struct table_columns {
  std::size_t series = 0;
  std::optional<std::size_t> dates;  // none: no column holds the dates
};

// Chooses a table's columns by their names, the one rule of every front end.
// The series: choice.column, the name exactly, else in any case (the letters
// A-Z) when only one column matches; without it, the one column left besides
// the dates and `not_series` (a column that holds no series, such as the
// index the CSV reader finds). The dates: choice.date_column, found the same
// way, else the first column named date or time in any case, else none. A
// name that matches two columns, asked for or found, is refused rather than
// read from the first of them, and so is a series that is the dates' column.
// Throws std::invalid_argument with a message that starts with `source`,
// names the columns at fault (control characters escaped) and advises
// `words`' options.
table_columns choose_table_columns(const std::vector<std::string>& names,
                                   const column_choice& choice, const std::string& source,
                                   const column_option_words& words,
                                   std::optional<std::size_t> not_series = std::nullopt);

// A column's name as a refusal shows it: control characters escaped, and in
// double quotes, as CSV writes it, when it is empty or holds a comma, a quote
// or space at either end.
std::string shown_column_name(const std::string& name);

// A series with what the file said about it.
struct series_input {
  arma::vec values;
  std::vector<std::string> dates;  // one per value; empty without a date column
  std::string name;                // the column's name; empty without a header
  bool table = false;              // read from a CSV table, not a file of numbers alone
};

// Reads a series from its text. Two kinds of file:
// - one number a line (read_series), when no column is chosen and the first
//   line that is not blank holds no comma, does not start with a double
//   quote and is not a name (a letter or an underscore first, and not nan or
//   inf);
// - a CSV table otherwise. Its fields are split as RFC 4180 writes them:
//   separated by commas; a field in double quotes may hold commas, and ""
//   inside it is one quote; space around a field is ignored (inside the
//   quotes it is kept); a quote must close on its own line, and only space
//   may follow it.
//
// The header rule: the first line is data when every field of it is a
// number or an ISO date (1991-07-01, also with a time: 1991-07-01T09:30:00);
// any other first line is the header, whatever its names are: a number
// (a ticker such as 7203), a name holding a comma ("DAX, index") or nothing.
// - Without a header the columns are numbered from 1, and a first column of
//   ISO dates is the dates.
// - With one, an unnamed first column is the index that pandas writes
//   (DataFrame.to_csv): it is the dates when no column is named date or time,
//   and never the series; pandas' default index, 0, 1, ..., n-1, numbers the
//   rows and is no dates.
// The series: --column NAME, the name exactly, else in any case when only
// one column matches, or (without a header) its number; without --column,
// the one column left besides the dates and the index. The dates:
// --date-column NAME, chosen the same way, else the first column named date
// or time in any case. A name that matches two columns, asked for or picked
// by the reader itself, is refused rather than read from the first of them.
// The dates are carried as text. A UTF-8 byte-order mark at the start is
// dropped. Throws std::invalid_argument naming the file and the line or the
// columns at fault.
series_input parse_series_text(const std::string& text, const std::string& name,
                               const column_choice& choice);

// The same from a path; "-" reads standard input.
series_input read_series_input(const std::string& path, const column_choice& choice);

// The whole text of a file; "-" reads standard input. Throws
// std::invalid_argument naming the file when it cannot be opened or read.
std::string file_text(const std::string& path);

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
regressor_table read_regressor_table(const std::string& path);

}  // namespace svmh

#endif
