#ifndef SVMH_TABLE_COLUMNS_H
#define SVMH_TABLE_COLUMNS_H

// The choice of a CSV table's columns by their names: the one rule of every
// front end, and the words each gives its refusals.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace svmh {

// Which columns of a CSV table to read.
struct column_choice {
  std::string column;         // the series; empty: the one column besides the dates and the index
  std::string date_column;    // empty: a column named date or time, or the unnamed index
  bool missing_days = false;  // an empty field of the series' column is a missing day, NaN
};

// How a front end names its options in a refusal of its columns.
struct column_option_words {
  std::string column;        // the option naming the series' column
  std::string column_usage;  // it with a value, as a refusal advises it
  std::string date_column;   // the option naming the dates' column
  std::string date_column_usage;
  std::string rename;  // what to do of two columns of one name
};

// The tool's: {"--column", "--column NAME", "--date-column", "--date-column
// NAME", "rename one in the header line"}.
[[nodiscard]] column_option_words tool_option_words();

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
// way, else found_date_column. A name that matches two columns, asked for or
// found, is refused rather than read from the first of them, and so is a
// series that is the dates' column. Throws std::invalid_argument with a
// message that starts with `source`, names the columns at fault (control
// characters escaped) and advises `words`' options.
[[nodiscard]] table_columns choose_table_columns(
    const std::vector<std::string>& names, const column_choice& choice, const std::string& source,
    const column_option_words& words, std::optional<std::size_t> not_series = std::nullopt);

// The dates' column found without being asked for: the first column named
// date or time in any case, else none. Throws std::invalid_argument, ending
// with `advice`, when another column has that name in some case.
[[nodiscard]] std::optional<std::size_t> found_date_column(const std::vector<std::string>& names,
                                                           const std::string& source,
                                                           const std::string& advice);

// A column's name as a refusal shows it: control characters escaped, and in
// double quotes, as CSV writes it, when it is empty or holds a comma, a quote
// or space at either end.
[[nodiscard]] std::string shown_column_name(const std::string& name);

}  // namespace svmh

#endif
