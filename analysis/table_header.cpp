/*
 * Holds the steps that turn CSV text into checked rows. The byte-order mark has to go first, or it
 * would stick to the first field; the lines are then split and numbered, and header_of judges the
 * first. Its number of names is the width that row_fields demands of the rows, and the labels
 * gathered from them go through table_dates last.
 */
#include "table_header.h"

#include <stdexcept>

#include <svmh/csv_fields.h>
#include <svmh/number_parse.h>
#include <svmh/refusal.h>
#include <svmh/series_dates.h>

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// A line of values, not of names: every field a number or an ISO date.
bool is_data_line(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!is_decimal_number(without_outer_space(f)) && !is_iso_date(f)) {
      return false;
    }
  }
  return true;
}

// As the Python functions take a Series whose index is that range.
bool is_row_numbering(const std::vector<std::string>& labels) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (without_outer_space(labels[i]) != std::to_string(i)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string without_byte_order_mark(const std::string& text) {
  const std::string bom = "\xEF\xBB\xBF";
  // On a text shorter than three bytes, compare looks at what is there and finds it unequal, so
  // short and empty texts come back unchanged.
  return text.compare(0, 3, bom) == 0 ? text.substr(3) : text;
}

std::vector<text_line> non_blank_lines(const std::string& text) {
  std::vector<text_line> lines;
  long number = 0;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++number;
    if (!without_outer_space(line).empty()) {
      lines.push_back({number, line});
    }
    // Needed for a last line without a newline: npos + 1 wraps to 0 and would start the text
    // again.
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

std::string line_where(const std::string& source, const text_line& line) {
  return source + " line " + std::to_string(line.number);
}

table_header header_of(const std::vector<std::string>& first) {
  table_header h;
  h.names = first;
  h.present = !is_data_line(first);
  if (!h.present) {
    // The first line is a row of values here, so "5,7" gets the names 1 and 2, and the caller must
    // read that line again as data.
    for (std::size_t i = 0; i < h.names.size(); ++i) {
      h.names[i] = std::to_string(i + 1);
    }
  } else if (h.names[0].empty()) {
    // A line without fields counts as data, so a header has at least the one name tested here.
    h.index = 0;
  }
  return h;
}

std::vector<std::string> row_fields(const text_line& line, const std::string& source,
                                    std::size_t columns) {
  const std::string where = line_where(source, line);
  std::vector<std::string> fields = split_csv_fields(line.text, where);
  // Callers index the fields by positions found in the first line, so a shorter row would be read
  // past its end.
  if (fields.size() != columns) {
    refuse(where + " has " + std::to_string(fields.size()) + " fields, but the first line has " +
           std::to_string(columns));
  }
  return fields;
}

std::vector<std::string> table_dates(std::vector<std::string> labels, bool named,
                                     const std::string& source) {
  // Unnamed labels 0, 1, 2 are dropped, while the same labels in a column named as the dates are
  // kept. The match is on text, so 0.0 is not taken for a row number.
  if (!named && is_row_numbering(labels)) {
    labels.clear();
  }
  // An emptied list has no problem to report, so a table without dates passes.
  if (const auto problem = dates_problem(labels, source + "'s dates")) {
    throw refusal(ids::bad_dates, *problem);
  }
  return labels;
}

}  // namespace svmh
