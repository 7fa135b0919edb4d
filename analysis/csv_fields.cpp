#include <svmh/csv_fields.h>

#include <stdexcept>

#include <svmh/number_parse.h>

namespace svmh {

namespace {

// The space that without_outer_space takes from an unquoted field.
const char* const white_space = " \t\r\n\v\f";

[[noreturn]] void refuse_field(const std::string& where, std::size_t number,
                               const std::string& fault) {
  throw std::invalid_argument(where + " field " + std::to_string(number) + " " + fault);
}

std::size_t after_space(const std::string& line, std::size_t i) {
  const auto next = line.find_first_not_of(white_space, i);
  return next == std::string::npos ? line.size() : next;
}

// A double-quoted field from `i`, which is at its opening quote; `i` ends
// after the closing quote and the space behind it.
std::string quoted_field(const std::string& line, std::size_t& i, const std::string& where,
                         std::size_t number) {
  std::string field;
  for (++i; i < line.size(); ++i) {
    if (line[i] != '"') {
      field += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else {
      i = after_space(line, i + 1);
      if (i < line.size() && line[i] != ',') {
        refuse_field(where, number, "has text after its closing double quote");
      }
      return field;
    }
  }
  refuse_field(where, number, "opens a double quote that is never closed");
}

// An unquoted field from `i` up to the next comma, where `i` ends.
std::string plain_field(const std::string& line, std::size_t& i) {
  const auto comma = line.find(',', i);
  const std::size_t end = comma == std::string::npos ? line.size() : comma;
  std::string field = without_outer_space(line.substr(i, end - i));
  i = end;
  return field;
}

}  // namespace

std::vector<std::string> split_csv_fields(const std::string& line, const std::string& where) {
  std::vector<std::string> fields;
  // Each field ends at its comma, which the step passes; a comma at the end
  // of the line leaves one empty field after it.
  for (std::size_t i = 0;; ++i) {
    i = after_space(line, i);
    const bool quoted = i < line.size() && line[i] == '"';
    fields.push_back(quoted ? quoted_field(line, i, where, fields.size() + 1)
                            : plain_field(line, i));
    if (i >= line.size()) {
      return fields;
    }
  }
}

}  // namespace svmh
