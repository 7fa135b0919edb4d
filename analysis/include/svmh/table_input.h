#ifndef SVMH_TABLE_INPUT_H
#define SVMH_TABLE_INPUT_H

// A series read from its file: a CSV table or one number a line. With it,
// what every user of the readers needs: the choice of a table's columns
// (table_columns.h) and the table of regressors (regressor_table.h).

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/regressor_table.h>
#include <svmh/table_columns.h>

namespace svmh {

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
// - a CSV table otherwise, its lines split by split_csv_fields (csv_fields.h):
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

}  // namespace svmh

#endif
