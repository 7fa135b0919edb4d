#include <svmh/table_input.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <svmh/csv_fields.h>
#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/series_dates.h>
#include <svmh/series_input.h>
#include "ascii_case.h"
#include "table_header.h"

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// A column name as a file of numbers alone cannot start: a letter or an
// underscore first, and not a word that reads as a number.
bool is_name(const std::string& field) {
  if (field.empty() || !(std::isalpha(static_cast<unsigned char>(field[0])) || field[0] == '_')) {
    return false;
  }
  const std::string w = lower_case(field);
  return w != "nan" && w != "inf" && w != "infinity";
}

// A table, not one number a line: a comma or a quote on the first line, a
// name there, or a column asked for.
bool is_table(const std::vector<text_line>& lines, const column_choice& choice) {
  if (lines.empty()) {
    return false;
  }
  const std::string first = without_outer_space(lines[0].text);
  return first.find(',') != std::string::npos || first[0] == '"' || is_name(first) ||
         !choice.column.empty() || !choice.date_column.empty();
}

// A column of a table without a header, by its number from 1 (leading zeros
// allowed), as the name it has there; empty stays not asked.
std::string numbered_column(const std::string& wanted, std::size_t columns,
                            const std::string& source) {
  if (wanted.empty()) {
    return wanted;
  }
  if (wanted.find_first_not_of("0123456789") == std::string::npos) {
    const long n = std::strtol(wanted.c_str(), nullptr, 10);
    if (n >= 1 && n <= static_cast<long>(columns)) {
      return std::to_string(n);
    }
  }
  refuse(source + " has no header line, so its columns are numbered 1 to " +
         std::to_string(columns) + ", not '" + printable_text(wanted) + "'");
}

// The choice as the names of a table without a header: columns by number,
// and a first column of ISO dates the dates unless others are asked for.
column_choice numbered_choice(const column_choice& choice, const std::string& first_field,
                              std::size_t columns, const std::string& source) {
  column_choice numbered;
  numbered.date_column = numbered_column(choice.date_column, columns, source);
  numbered.column = numbered_column(choice.column, columns, source);
  if (numbered.date_column.empty() && is_iso_date(first_field)) {
    numbered.date_column = "1";
  }
  return numbered;
}

// A series' table's header and the columns read from it.
struct series_columns {
  table_header header;
  std::size_t series = 0;
  std::optional<std::size_t> dates;  // as chosen, else the index
  bool dates_named = false;          // chosen or found by name, not the index
};

series_columns columns_of(const text_line& first_line, const std::string& source,
                          const column_choice& choice) {
  const std::vector<std::string> first =
      split_csv_fields(first_line.text, line_where(source, first_line));
  series_columns c;
  c.header = header_of(first);
  const table_header& h = c.header;
  const column_choice asked =
      h.present ? choice : numbered_choice(choice, first[0], h.names.size(), source);
  const table_columns chosen =
      choose_table_columns(h.names, asked, source, tool_option_words(), h.index);
  c.series = chosen.series;
  c.dates = chosen.dates ? chosen.dates : h.index;
  c.dates_named = chosen.dates.has_value();
  return c;
}

series_input parse_table(const std::vector<text_line>& lines, const std::string& source,
                         const column_choice& choice) {
  const series_columns c = columns_of(lines[0], source, choice);
  const std::string column = " column " + shown_column_name(c.header.names[c.series]);
  series_input in;
  in.table = true;
  in.name = c.header.present ? c.header.names[c.series] : "";
  std::vector<double> values;
  for (std::size_t l = c.header.present ? 1 : 0; l < lines.size(); ++l) {
    const std::vector<std::string> fields = row_fields(lines[l], source, c.header.names.size());
    const std::string& value = fields[c.series];
    const bool missing = choice.missing_days && without_outer_space(value).empty();
    values.push_back(missing ? std::nan("")
                             : parse_double(value, line_where(source, lines[l]) + column));
    if (c.dates) {
      in.dates.push_back(fields[*c.dates]);
    }
  }
  if (values.empty()) {
    refuse(source + " holds no observation");
  }
  in.dates = table_dates(in.dates, c.dates_named, source);
  in.values = arma::vec(values);
  return in;
}

// A file of one number a line, as read_series reads it.
arma::vec plain_series(const std::string& text, const std::string& name) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      text.empty() ? nullptr : fmemopen(const_cast<char*>(text.data()), text.size(), "r"),
      &std::fclose);
  if (!in) {
    refuse(name + " holds no observation");
  }
  return read_series(in.get(), name);
}

}  // namespace

series_input parse_series_text(const std::string& raw_text, const std::string& name,
                               const column_choice& choice) {
  const std::string text = without_byte_order_mark(raw_text);
  const std::vector<text_line> lines = non_blank_lines(text);
  if (is_table(lines, choice)) {
    return parse_table(lines, name, choice);
  }
  series_input plain;
  plain.values = plain_series(text, name);
  return plain;
}

}  // namespace svmh
