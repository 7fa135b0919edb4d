/*
 * Turns raw text into a series and, as a separate step, prices into log returns. read_series_input
 * gathers the whole stream and hands it to parse_series_text, which decides between two paths:
 * plain numbers go to read_series through a stream over the text in memory, and tables go to
 * parse_table. That function settles the header and the column indices from the first non-blank
 * line, then holds every later row to the same number of fields. Bad input ends in
 * std::invalid_argument.
 */
#include "table_input.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <svmh/number_text.h>
#include "message_text.h"
#include "options.h"
#include "series_input.h"

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// Yields one field more than there are commas, so "1,,2" gives three fields with an empty one in
// the middle, and even an empty line gives one field.
std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = line.find(',', start);
    std::string field =
        without_outer_space(line.substr(start, comma == std::string::npos ? comma : comma - start));
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Spaces inside the quotes stay, as trimming came before.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    fields.push_back(field);
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

std::string lower_case(std::string s) {
  for (char& c : s) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative; hence the cast.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

// A column name: a letter or an underscore first, and not a word that reads as a number.
bool is_name(const std::string& field) {
  if (field.empty() || !(std::isalpha(static_cast<unsigned char>(field[0])) || field[0] == '_')) {
    return false;
  }
  const std::string w = lower_case(field);
  return w != "nan" && w != "inf" && w != "infinity";
}

// One field that is not a name makes the line data: "date,5" is no header, and neither is a line
// with an empty field.
bool is_header(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!is_name(f)) {
      return false;
    }
  }
  return true;
}

struct text_line {
  long number;  // from 1
  std::string text;
};

// Blank lines are dropped but still counted: "a\n\n5" gives lines numbered 1 and 3, so errors
// point at the right place in the file.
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
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

std::string column_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) {
    list += (list.empty() ? "" : ", ") + n;
  }
  return list;
}

// The index of the column `wanted`: its name exactly, else the one name equal
// in any case, else (without a header) its number from 1.
int find_column(const std::vector<std::string>& names, bool have_header, const std::string& wanted,
                const std::string& source) {
  // The exact pass runs first, so "close" is found even when "Close" is there too; only the second
  // pass can be ambiguous.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) {
      return static_cast<int>(i);
    }
  }
  int found = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (lower_case(names[i]) == lower_case(wanted)) {
      if (found >= 0) {
        refuse(source + " has more than one column named '" + printable_text(wanted) +
               "' in some case: give the name exactly");
      }
      found = static_cast<int>(i);
    }
  }
  if (found >= 0) {
    return found;
  }
  if (!have_header) {
    const std::string digits = "0123456789";
    if (!wanted.empty() && wanted.find_first_not_of(digits) == std::string::npos) {
      // Without a header the names are "1", "2" and so on, so plain numbers matched above; this
      // catches forms such as "02", which gives index 1. strtol clamps a number too large for
      // long, and the range test then rejects it.
      const long n = std::strtol(wanted.c_str(), nullptr, 10);
      if (n >= 1 && n <= static_cast<long>(names.size())) {
        return static_cast<int>(n - 1);
      }
    }
    refuse(source + " has no header line, so its columns are numbered 1 to " +
           std::to_string(names.size()) + ", not '" + printable_text(wanted) + "'");
  }
  refuse(source + " has no column '" + printable_text(wanted) +
         "' (its columns: " + column_list(names) + ")");
}

// Returns -1 when there is no date column. A column asked for must exist, while the search by name
// needs a header and takes the first match.
int find_date_column(const std::vector<std::string>& names, bool have_header,
                     const column_choice& choice, const std::string& source) {
  if (!choice.date_column.empty()) {
    return find_column(names, have_header, choice.date_column, source);
  }
  if (!have_header) {
    return -1;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = lower_case(names[i]);
    if (n == "date" || n == "time") {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Needs at least one line, since the first fixes the header and the column count.
series_input parse_table(const std::vector<text_line>& lines, const std::string& source,
                         const column_choice& choice) {
  const std::vector<std::string> first = split_fields(lines[0].text);
  const bool have_header = is_header(first);
  std::vector<std::string> names = first;
  if (!have_header) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      names[i] = std::to_string(i + 1);
    }
  }
  const int date = find_date_column(names, have_header, choice, source);
  int value;
  if (!choice.column.empty()) {
    value = find_column(names, have_header, choice.column, source);
  } else if (names.size() == 1 || (names.size() == 2 && date >= 0)) {
    // With two columns the series is the one that is not the date: date 0 gives 1, date 1 gives 0.
    // A lone column gives 0, and is refused below if it is also the date.
    value = (date == 0 && names.size() == 2) ? 1 : 0;
  } else {
    refuse(source + " has columns " + column_list(names) +
           ": choose the series with --column NAME");
  }
  if (value == date) {
    refuse(source + ": the series' column " + names[value] + " is also the date column");
  }
  series_input in;
  in.name = have_header ? names[value] : "";
  std::vector<double> values;
  for (std::size_t l = have_header ? 1 : 0; l < lines.size(); ++l) {
    const std::vector<std::string> fields = split_fields(lines[l].text);
    const std::string where = source + " line " + std::to_string(lines[l].number);
    // This check keeps the indices value and date within fields for every row.
    if (fields.size() != names.size()) {
      refuse(where + " has " + std::to_string(fields.size()) + " fields, but the first line has " +
             std::to_string(names.size()));
    }
    values.push_back(parse_double(fields[value], where + " column " + names[value]));
    if (date >= 0) {
      in.dates.push_back(fields[date]);
    }
  }
  if (values.empty()) {
    refuse(source + " holds no observation");
  }
  in.values = arma::vec(values);
  return in;
}

}  // namespace

series_input parse_series_text(const std::string& raw_text, const std::string& name,
                               const column_choice& choice) {
  // Spreadsheets often start their CSV files with a UTF-8 byte-order mark.
  const std::string bom = "\xEF\xBB\xBF";
  // compare stops at the end of a text shorter than three bytes, so short input needs no test of
  // its own.
  const std::string text = raw_text.compare(0, 3, bom) == 0 ? raw_text.substr(3) : raw_text;
  const std::vector<text_line> lines = non_blank_lines(text);
  // A comma, a first line that is a name, or a chosen column each make the text a table. "close"
  // above numbers is therefore a table of one column, while "5" starts a plain file unless a
  // column was asked for.
  const bool table = !lines.empty() && (lines[0].text.find(',') != std::string::npos ||
                                        is_header({without_outer_space(lines[0].text)}) ||
                                        !choice.column.empty() || !choice.date_column.empty());
  if (!table) {
    // The stream reads from text without copying it, so text must outlive it. Mode "r" never
    // writes, which is what allows the const_cast.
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

series_input read_series_input(const std::string& path, const column_choice& choice) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    refuse("cannot open " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.append(buffer, got);
  }
  const bool failed = std::ferror(in) != 0;
  // Saved at once, because fclose and the string work below may change errno.
  const int error = errno;
  if (in != stdin) {
    std::fclose(in);
  }
  const std::string name = path == "-" ? "standard input" : path;
  if (failed) {
    refuse("cannot read " + name + ": " + std::strerror(error));
  }
  return parse_series_text(text, name, choice);
}

// n prices give n - 1 returns. All prices are checked before the first logarithm, and the number
// in a refusal counts prices from 1, not lines of the file.
series_input returns_from_prices(const series_input& prices, double scale) {
  const arma::vec& p = prices.values;
  if (p.n_elem < 2) {
    refuse("--prices needs at least two prices");
  }
  for (arma::uword t = 0; t < p.n_elem; ++t) {
    if (!(std::isfinite(p(t)) && p(t) > 0)) {
      refuse("--prices: price " + std::to_string(t + 1) + " (" + number_text(p(t)) +
             ") is not a positive number");
    }
  }
  series_input r;
  r.name = prices.name;
  r.values = arma::vec(p.n_elem - 1, arma::fill::zeros);
  // Prices 100 and 110 with scale 100 give about 9.53, stored at index 0 for the later price at
  // index 1.
  for (arma::uword t = 1; t < p.n_elem; ++t) {
    // As 100 * diff(log(p)) in Octave, to the bit.
    r.values(t - 1) = scale * (std::log(p(t)) - std::log(p(t - 1)));
  }
  // Skips the first date, which belongs to no return; begin() + 1 would be invalid on an empty
  // list.
  if (!prices.dates.empty()) {
    r.dates.assign(prices.dates.begin() + 1, prices.dates.end());
  }
  return r;
}

}  // namespace svmh
