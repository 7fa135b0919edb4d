/*
 * Turns the text of a file, or of standard input, into a series or a table of regressors, and
 * throws std::invalid_argument with a message naming the source when it cannot. A series' text
 * loses its byte-order mark, is cut into numbered non-blank lines, and then goes either to
 * read_series, as plain numbers, or to parse_table. A table's first line decides whether columns
 * go by name or by number, the columns are chosen before a value is read, and each later line must
 * have as many fields as the first. Regressors take the same path, but need a header and keep each
 * column besides the dates.
 */
#include <svmh/table_input.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <svmh/csv_fields.h>
#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include <svmh/series_dates.h>
#include <svmh/series_input.h>

namespace svmh {

namespace {

// The one way out on bad input. As [[noreturn]], it lets functions such as find_column end in a
// refusal without a return value after it.
[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The letters A-Z as a-z, every other byte as it is: the same in every
// locale, and no byte of a UTF-8 sequence changed.
std::string lower_case(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

// A line of values, not of names: every field a number or an ISO date.
bool is_data_line(const std::vector<std::string>& fields) {
  // One field that is neither number nor date makes the whole line a header; a line with no fields
  // counts as data.
  for (const std::string& f : fields) {
    if (!is_decimal_number(without_outer_space(f)) && !is_iso_date(f)) {
      return false;
    }
  }
  return true;
}

// A column name as a file of numbers alone cannot start: a letter or an
// underscore first, and not a word that reads as a number.
bool is_name(const std::string& field) {
  // The cast matters: std::isalpha is undefined for a negative char, which a byte of a UTF-8
  // sequence can be.
  if (field.empty() || !(std::isalpha(static_cast<unsigned char>(field[0])) || field[0] == '_')) {
    return false;
  }
  // Such a word on the first line is a value, so it must not turn a plain list of numbers into a
  // table. "-inf" has already failed the test of the first character.
  const std::string w = lower_case(field);
  return w != "nan" && w != "inf" && w != "infinity";
}

struct text_line {
  long number;  // from 1
  std::string text;
};

std::vector<text_line> non_blank_lines(const std::string& text) {
  std::vector<text_line> lines;
  long number = 0;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++number;
    // Trimming serves this test alone; the line is stored with its outer space.
    if (!without_outer_space(line).empty()) {
      lines.push_back({number, line});
    }
    // A last line without a newline ends the loop here. After a final newline, start equals the
    // size and the loop condition ends it, so no empty line is added.
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

using positions = std::vector<std::size_t>;

// Takes positions from 0. Names go through shown_column_name, so one that holds a comma is quoted
// and cannot be read as two.
std::string list_of(const std::vector<std::string>& names, const positions& which) {
  std::string list;
  for (const std::size_t i : which) {
    list += (list.empty() ? "" : ", ") + shown_column_name(names[i]);
  }
  return list;
}

std::string all_columns(const std::vector<std::string>& names) {
  positions every(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    every[i] = i;
  }
  return names.empty() ? "none" : list_of(names, every);
}

// Positions from 0 become column numbers from 1, for a message: {0, 2, 4} gives "1, 3 and 5", and
// {0, 2} gives "1 and 3".
std::string numbers_of(const positions& which) {
  std::string list;
  for (std::size_t k = 0; k < which.size(); ++k) {
    list += (k == 0 ? "" : k + 1 == which.size() ? " and " : ", ") + std::to_string(which[k] + 1);
  }
  return list;
}

// The position of the column `wanted` (given as `option`): its name exactly,
// else the one name equal in any case. A name that two columns share is
// refused, not taken from the first.
std::size_t find_column(const std::vector<std::string>& names, const std::string& wanted,
                        const std::string& option, const std::string& source,
                        const column_option_words& words) {
  // An exact match is also in any_case, so the order of the tests below matters: with columns
  // "Close" and "close", "close" finds the second, while "CLOSE" matches both and is refused.
  positions exact, any_case;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) {
      exact.push_back(i);
    }
    if (lower_case(names[i]) == lower_case(wanted)) {
      any_case.push_back(i);
    }
  }
  if (exact.size() == 1) {
    return exact[0];
  }
  // Giving the name exactly cannot help here, so the advice is to rename a column instead.
  if (exact.size() > 1) {
    refuse(source + " has " + std::to_string(exact.size()) + " columns named '" +
           printable_text(wanted) + "' (columns " + numbers_of(exact) + "), so " + option +
           " cannot tell them apart: " + words.rename);
  }
  if (any_case.size() == 1) {
    return any_case[0];
  }
  if (any_case.size() > 1) {
    refuse(source + " has more than one column named '" + printable_text(wanted) +
           "' in some case (" + list_of(names, any_case) + "): give the name exactly");
  }
  refuse(source + " has no column '" + printable_text(wanted) +
         "' (its columns: " + all_columns(names) + ")");
}

// The dates' column found without being asked for: the first named date or
// time (refused when another column has that name in some case), else none.
std::optional<std::size_t> found_date_column(const std::vector<std::string>& names,
                                             const std::string& source, const std::string& advice) {
  // The order of the columns decides, not the word: of "time,date" the first is taken, as "date"
  // is not the same name.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = lower_case(names[i]);
    if (n != "date" && n != "time") {
      continue;
    }
    // The list includes column i itself, so a size above 1 means that another column shares the
    // name.
    positions same;
    for (std::size_t j = 0; j < names.size(); ++j) {
      if (lower_case(names[j]) == n) {
        same.push_back(j);
      }
    }
    if (same.size() > 1) {
      refuse(source + " has " + std::to_string(same.size()) + " columns named " + n +
             " in some case (" + list_of(names, same) + ": columns " + numbers_of(same) +
             "): " + advice);
    }
    return i;
  }
  return std::nullopt;
}

// The series' column: as asked for, else the one left besides the dates and
// `not_series`.
std::size_t series_column(const std::vector<std::string>& names, std::optional<std::size_t> dates,
                          std::optional<std::size_t> not_series, const std::string& wanted,
                          const std::string& source, const column_option_words& words) {
  if (!wanted.empty()) {
    return find_column(names, wanted, words.column, source, words);
  }
  // With no column asked for, exactly one may be left: "date,close" gives close, while
  // "date,open,close" leaves two and is refused.
  positions left;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // An empty optional differs from each index, so without dates or an index column nothing is
    // excluded.
    if (i != dates && i != not_series) {
      left.push_back(i);
    }
  }
  if (left.size() == 1) {
    return left[0];
  }
  if (left.empty()) {
    refuse(source + " has no column for the series besides its dates (its columns: " +
           all_columns(names) + ")");
  }
  refuse(source + " has columns " + all_columns(names) + ": choose the series with " +
         words.column_usage);
}

// The first line read: the column names (numbers from 1 without a header).
struct table_header {
  std::vector<std::string> names;
  bool present = false;
  std::optional<std::size_t> index;  // the unnamed first column of a header: pandas' index
};

table_header header_of(const std::vector<std::string>& first) {
  table_header h;
  h.names = first;
  // A line without fields counts as data, so a header has at least one name and names[0] exists in
  // the branch below.
  h.present = !is_data_line(first);
  if (!h.present) {
    for (std::size_t i = 0; i < h.names.size(); ++i) {
      // The numbers take the place of names, so find_column works unchanged on a table without a
      // header. The data of the line stay in `first`.
      h.names[i] = std::to_string(i + 1);
    }
  } else if (h.names[0].empty()) {
    h.index = 0;
  }
  return h;
}

// A column of a table without a header, by its number from 1 (leading zeros
// allowed), as the name it has there; empty stays not asked.
std::string numbered_column(const std::string& wanted, std::size_t columns,
                            const std::string& source) {
  if (wanted.empty()) {
    return wanted;
  }
  // With digits alone left, strtol meets no sign or space. A number too large for a long comes
  // back as LONG_MAX and fails the range test.
  if (wanted.find_first_not_of("0123456789") == std::string::npos) {
    const long n = std::strtol(wanted.c_str(), nullptr, 10);
    if (n >= 1 && n <= static_cast<long>(columns)) {
      // Printing the number again drops leading zeros: "02" becomes "2", the name that header_of
      // gave the column.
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
  // Just the two column fields are filled in. parse_table therefore reads missing_days from the
  // caller's choice, not from this one.
  column_choice numbered;
  numbered.date_column = numbered_column(choice.date_column, columns, source);
  numbered.column = numbered_column(choice.column, columns, source);
  // The columns are named by numbers here, so found_date_column could not find the dates by name.
  // If column 1 is also asked for as the series, choose_table_columns refuses it.
  if (numbered.date_column.empty() && is_iso_date(first_field)) {
    numbered.date_column = "1";
  }
  return numbered;
}

column_option_words tool_option_words() {
  return {"--column", "--column NAME", "--date-column", "--date-column NAME",
          "rename one in the header line"};
}

// pandas' default index, 0, 1, ..., n-1: the rows' numbers, not dates (as
// the Python functions take a Series whose index is that range).
bool is_row_numbering(const std::vector<std::string>& labels) {
  // The labels must match from the first row on: "0", "1", "2" is a numbering, "1", "2", "3" is
  // not. An empty list passes, and the callers then clear a list that is already empty.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (without_outer_space(labels[i]) != std::to_string(i)) {
      return false;
    }
  }
  return true;
}

// Needs at least one line, which is_table has checked before parse_series_text calls this.
series_input parse_table(const std::vector<text_line>& lines, const std::string& source,
                         const column_choice& choice) {
  const std::vector<std::string> first =
      split_csv_fields(lines[0].text, source + " line " + std::to_string(lines[0].number));
  const table_header h = header_of(first);
  const column_choice asked =
      h.present ? choice : numbered_choice(choice, first[0], h.names.size(), source);
  // The index column is passed as not_series, so a header ",close" leaves close as the one
  // candidate for the series.
  const table_columns chosen =
      choose_table_columns(h.names, asked, source, tool_option_words(), h.index);
  const std::size_t value = chosen.series;
  // Dates asked for or found by name come first; the unnamed first column stands in when there are
  // none.
  const std::optional<std::size_t> date = chosen.dates ? chosen.dates : h.index;
  const std::string shown = shown_column_name(h.names[value]);
  series_input in;
  in.table = true;
  // Without a header the names are just column numbers, so the series is left unnamed.
  in.name = h.present ? h.names[value] : "";
  std::vector<double> values;
  // Without a header the first line is an observation too, so the loop starts at 0.
  for (std::size_t l = h.present ? 1 : 0; l < lines.size(); ++l) {
    const std::string where = source + " line " + std::to_string(lines[l].number);
    const std::vector<std::string> fields = split_csv_fields(lines[l].text, where);
    // Checked before the fields are indexed, since value and *date are positions in the first
    // line.
    if (fields.size() != h.names.size()) {
      refuse(where + " has " + std::to_string(fields.size()) + " fields, but the first line has " +
             std::to_string(h.names.size()));
    }
    // A blank value becomes NaN when missing_days is set; otherwise it goes to parse_double like
    // other text.
    const bool missing = choice.missing_days && without_outer_space(fields[value]).empty();
    values.push_back(missing ? std::nan("")
                             : parse_double(fields[value], where + " column " + shown));
    if (date) {
      in.dates.push_back(fields[*date]);
    }
  }
  if (values.empty()) {
    refuse(source + " holds no observation");
  }
  // Labels from a column chosen as the dates are kept whatever they hold; those of an unnamed
  // column are dropped if they merely count the rows. This comes before dates_problem, so that row
  // numbers are not judged as dates.
  if (!chosen.dates && is_row_numbering(in.dates)) {
    in.dates.clear();
  }
  if (const auto problem = dates_problem(in.dates, source + "'s dates")) {
    refuse(*problem);
  }
  in.values = arma::vec(values);
  return in;
}

// A table, not one number a line: a comma or a quote on the first line, a
// name there, or a column asked for.
bool is_table(const std::vector<text_line>& lines, const column_choice& choice) {
  if (lines.empty()) {
    return false;
  }
  // Not empty, because non_blank_lines dropped the blank lines, so first[0] below is a real
  // character.
  const std::string first = without_outer_space(lines[0].text);
  return first.find(',') != std::string::npos || first[0] == '"' || is_name(first) ||
         !choice.column.empty() || !choice.date_column.empty();
}

}  // namespace

// Quotes a name as a CSV field would be when it is empty, holds a comma or a quote, or has outer
// space: a,b is shown as "a,b".
std::string shown_column_name(const std::string& name) {
  const std::string text = printable_text(name);
  const bool plain = !text.empty() && text.find_first_of(",\"") == std::string::npos &&
                     !is_space(text.front()) && !is_space(text.back());
  if (plain) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the name is doubled, so a"b is shown as "a""b".
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  }
  return quoted + "\"";
}

table_columns choose_table_columns(const std::vector<std::string>& names,
                                   const column_choice& choice, const std::string& source,
                                   const column_option_words& words,
                                   std::optional<std::size_t> not_series) {
  table_columns chosen;
  // The dates are settled first, because series_column has to leave them out of its candidates.
  chosen.dates =
      choice.date_column.empty()
          ? found_date_column(names, source, "choose the dates with " + words.date_column_usage)
          : find_column(names, choice.date_column, words.date_column, source, words);
  chosen.series = series_column(names, chosen.dates, not_series, choice.column, source, words);
  // Possible just when the series was asked for, as series_column otherwise skips the dates.
  // Without dates the empty optional equals no position.
  if (chosen.series == chosen.dates) {
    refuse(source + ": the series' column " + shown_column_name(names[chosen.series]) +
           " is also the date column");
  }
  return chosen;
}

series_input parse_series_text(const std::string& raw_text, const std::string& name,
                               const column_choice& choice) {
  // Spreadsheets often start their CSV files with a UTF-8 byte-order mark.
  const std::string bom = "\xEF\xBB\xBF";
  // Left in, the mark would become part of the first name or number. A text shorter than three
  // bytes compares unequal and is kept whole.
  const std::string text = raw_text.compare(0, 3, bom) == 0 ? raw_text.substr(3) : raw_text;
  const std::vector<text_line> lines = non_blank_lines(text);
  if (!is_table(lines, choice)) {
    // The stream reads from text's own buffer, so text must outlive it; mode "r" leaves the buffer
    // unwritten despite the const_cast. An empty text gets no stream, and unique_ptr does not call
    // fclose on null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        text.empty() ? nullptr : fmemopen(const_cast<char*>(text.data()), text.size(), "r"),
        &std::fclose);
    if (!in) {
      refuse(name + " holds no observation");
    }
    series_input plain;
    plain.values = read_series(in.get(), name);
    return plain;
  }
  return parse_table(lines, name, choice);
}

namespace {

std::string source_name(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

}  // namespace

std::string file_text(const std::string& path) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    refuse("cannot open " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got;
  // A count of zero means the end or an error; ferror tells them apart after the loop.
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.append(buffer, got);
  }
  const bool failed = std::ferror(in) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  // Standard input was not opened here, so it is left open.
  if (in != stdin) {
    std::fclose(in);
  }
  const std::string name = path == "-" ? "standard input" : path;
  if (failed) {
    refuse("cannot read " + name + ": " + std::strerror(error));
  }
  return text;
}

series_input read_series_input(const std::string& path, const column_choice& choice) {
  return parse_series_text(file_text(path), source_name(path), choice);
}

regressor_table parse_regressor_text(const std::string& raw_text, const std::string& name) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text = raw_text.compare(0, 3, bom) == 0 ? raw_text.substr(3) : raw_text;
  const std::vector<text_line> lines = non_blank_lines(text);
  if (lines.empty()) {
    refuse(name + " holds no regressor");
  }
  const std::vector<std::string> first =
      split_csv_fields(lines[0].text, name + " line " + std::to_string(lines[0].number));
  const table_header h = header_of(first);
  // Refused because numbers would be the only names the regressors could have.
  if (!h.present) {
    refuse(name + " line " + std::to_string(lines[0].number) +
           " is data, but a table of regressors needs a header line naming its columns");
  }
  const std::optional<std::size_t> found = found_date_column(
      h.names, name,
      "keep one of them, or name the others otherwise: a regressors' table takes its dates from "
      "its one column named date or time, and every other column is a regressor");
  const std::optional<std::size_t> date = found ? found : h.index;
  regressor_table table;
  // Runs parallel to table.names: columns[j] is the place in the file of the regressor stored in
  // column j of the matrix.
  std::vector<std::size_t> columns;
  for (std::size_t j = 0; j < h.names.size(); ++j) {
    if (!(date && *date == j)) {
      columns.push_back(j);
      table.names.push_back(h.names[j]);
    }
  }
  if (columns.empty()) {
    refuse(name + " has no regressor: its only column holds the dates");
  }
  // One row for each line after the header: "date,a,b" and three lines of data give a 3 x 2
  // matrix, with line l in row l - 1.
  table.values.set_size(lines.size() - 1, columns.size());
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string where = name + " line " + std::to_string(lines[l].number);
    const std::vector<std::string> fields = split_csv_fields(lines[l].text, where);
    if (fields.size() != h.names.size()) {
      refuse(where + " has " + std::to_string(fields.size()) + " fields, but the first line has " +
             std::to_string(h.names.size()));
    }
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const double v = parse_double(fields[columns[j]],
                                    where + " column " + shown_column_name(h.names[columns[j]]));
      // Tested apart from the parsing, so that the message can show the value that was read.
      if (!std::isfinite(v)) {
        refuse(where + " column " + shown_column_name(h.names[columns[j]]) + " is " +
               number_text(v) + ", but every regressor must be finite");
      }
      table.values(l - 1, j) = v;
    }
    if (date) {
      table.dates.push_back(fields[*date]);
    }
  }
  if (table.values.n_rows == 0) {
    refuse(name + " holds no day of regressors");
  }
  // As in parse_table, a column named date or time is kept even if it counts the rows.
  if (!found && is_row_numbering(table.dates)) {
    table.dates.clear();
  }
  if (const auto problem = dates_problem(table.dates, name + "'s dates")) {
    refuse(*problem);
  }
  return table;
}

regressor_table read_regressor_table(const std::string& path) {
  return parse_regressor_text(file_text(path), source_name(path));
}

}  // namespace svmh
