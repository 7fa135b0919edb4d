#ifndef SVMH_ANALYSIS_TABLE_HEADER_H
#define SVMH_ANALYSIS_TABLE_HEADER_H

// What the readers of the series' and the regressors' CSV tables share: a
// table's lines, the header rule on the first of them, the rows as wide as
// it, and the dates its rows are labelled with. Not a public header.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace svmh {

struct text_line {
  long number;  // from 1, blank lines counted
  std::string text;
};

// The text without the UTF-8 byte-order mark that spreadsheets often start
// their CSV files with.
std::string without_byte_order_mark(const std::string& text);

// The lines of a table's text that are not blank.
std::vector<text_line> non_blank_lines(const std::string& text);

// "data.csv line 3": where a message puts the line.
std::string line_where(const std::string& source, const text_line& line);

// The first line read: the column names (numbers from 1 without a header).
struct table_header {
  std::vector<std::string> names;
  bool present = false;
  std::optional<std::size_t> index;  // the unnamed first column of a header: pandas' index
};

// The header rule: the first line is data when every field of it is a
// number or an ISO date, and the header otherwise, whatever its names.
table_header header_of(const std::vector<std::string>& first);

// The fields of a line after the first, refused unless as many as its.
std::vector<std::string> row_fields(const text_line& line, const std::string& source,
                                    std::size_t columns);

// The rows' labels as the table's dates: none when no column is named as the
// dates (`named` false) and they are pandas' default index, 0, 1, ..., n-1,
// which numbers the rows. Refused when they break the rule of dates_problem.
std::vector<std::string> table_dates(std::vector<std::string> labels, bool named,
                                     const std::string& source);

}  // namespace svmh

#endif
