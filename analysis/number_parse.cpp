#include <svmh/number_parse.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include <svmh/message_text.h>

namespace svmh {

std::string without_outer_space(const std::string& s) {
  const char* const white_space = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(white_space);
  if (first == std::string::npos) {
    return "";
  }
  return s.substr(first, s.find_last_not_of(white_space) - first + 1);
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool is_decimal_number(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  }
  std::string word;
  for (std::size_t j = i; j < s.size(); ++j) {
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(s[j])));
  }
  if (word == "nan" || word == "inf" || word == "infinity") {
    return true;
  }
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      ++i;
    }
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
      ++i;
      ++exponent_digits;
    }
    if (exponent_digits == 0) {
      return false;
    }
  }
  return i == s.size();
}

double parse_double(const std::string& text, const std::string& what) {
  const std::string item = without_outer_space(text);
  if (item.empty()) {
    throw std::invalid_argument(what + " is empty, but must be a number");
  }
  if (!is_decimal_number(item)) {
    throw std::invalid_argument(what + " '" + printable_text(text) + "' is not a number");
  }
  return std::strtod(item.c_str(), nullptr);
}

}  // namespace svmh
