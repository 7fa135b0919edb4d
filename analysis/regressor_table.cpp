/*
 * Reads CSV text into a table of named, finite regressors with one row per day, and collects the
 * days' dates when a column holds them. The first non-blank line must be a header; a column found
 * by name, or else the index the header carries, is set aside for the dates, and the rest become
 * regressors in file order. Their names are stored before a row is read, because a refused cell is
 * reported by its column's name. The checks made here throw std::invalid_argument.
 */
#include <svmh/regressor_table.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include <svmh/csv_fields.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include <svmh/table_columns.h>
#include "table_header.h"

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// Regressors are known by their names alone, so the table must have them.
table_header regressor_header(const text_line& first, const std::string& name) {
  const std::string where = line_where(name, first);
  const table_header h = header_of(split_csv_fields(first.text, where));
  if (!h.present) {
    refuse(where + " is data, but a table of regressors needs a header line naming its columns");
  }
  return h;
}

// Every column but the dates'.
std::vector<std::size_t> regressor_columns(std::size_t columns, std::optional<std::size_t> date) {
  std::vector<std::size_t> regressors;
  for (std::size_t j = 0; j < columns; ++j) {
    // With 3 columns and the dates in column 1 this keeps {0, 2}; without a date column it keeps
    // all of them.
    if (!(date && *date == j)) {
      regressors.push_back(j);
    }
  }
  return regressors;
}

// One day's regressors into row `day` of table.values, each a finite number.
void read_day(regressor_table& table, arma::uword day, const std::vector<std::string>& fields,
              const std::vector<std::size_t>& columns, const std::string& where) {
  // Here j counts regressors and columns[j] is the place in the file: with columns {0, 2}, field 2
  // lands in column 1 of values. The fields must reach the largest index in `columns`, as no bound
  // is checked here.
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const std::string what = where + " column " + shown_column_name(table.names[j]);
    const double v = parse_double(fields[columns[j]], what);
    if (!std::isfinite(v)) {
      refuse(what + " is " + number_text(v) + ", but every regressor must be finite");
    }
    table.values(day, j) = v;
  }
}

}  // namespace

regressor_table parse_regressor_text(const std::string& text, const std::string& name) {
  const std::vector<text_line> lines = non_blank_lines(without_byte_order_mark(text));
  if (lines.empty()) {
    refuse(name + " holds no regressor");
  }
  const table_header h = regressor_header(lines[0], name);
  const std::optional<std::size_t> found = found_date_column(
      h.names, name,
      "keep one of them, or name the others otherwise: a regressors' table takes its dates from "
      "its one column named date or time, and every other column is a regressor");
  const std::optional<std::size_t> date = found ? found : h.index;
  const std::vector<std::size_t> columns = regressor_columns(h.names.size(), date);
  if (columns.empty()) {
    refuse(name + " has no regressor: its only column holds the dates");
  }
  regressor_table table;
  for (const std::size_t j : columns) {
    table.names.push_back(h.names[j]);
  }
  // `lines` is not empty here, so the subtraction cannot wrap; a header alone gives 0 rows, which
  // the check after the loop refuses.
  table.values.set_size(lines.size() - 1, columns.size());
  std::vector<std::string> dates;
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> fields = row_fields(lines[l], name, h.names.size());
    read_day(table, l - 1, fields, columns, line_where(name, lines[l]));
    if (date) {
      dates.push_back(fields[*date]);
    }
  }
  if (table.values.n_rows == 0) {
    refuse(name + " holds no day of regressors");
  }
  // Without a date column `dates` is still empty here. The flag tells whether the column was found
  // by name, so it is false when the index came from the header.
  table.dates = table_dates(dates, found.has_value(), name);
  return table;
}

}  // namespace svmh
