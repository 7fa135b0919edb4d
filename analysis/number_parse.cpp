/*
 * Turns text into a double or a 32-bit integer, or refuses it with std::invalid_argument. Both
 * parsers trim the outer space and check the spelling of what is left before the C library
 * converts it. The caller's `what` opens each message.
 */
#include <svmh/number_parse.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <svmh/message_text.h>

namespace svmh {

std::string without_outer_space(const std::string& s) {
  const char* const white_space = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(white_space);
  // Text of white space alone has no first character to keep; substr would throw at npos.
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

// Stricter than strtod, which also takes hexadecimal such as 0x1F. Space is refused too, so
// callers trim first.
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
  // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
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
  // Anything left over refuses the text: "1.5x" stops at 3 of 4 characters.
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
  // Overflow is not refused: 1e999 comes back as infinity.
  return std::strtod(item.c_str(), nullptr);
}

int32_t parse_int32(const std::string& raw, const std::string& what) {
  const std::string text = without_outer_space(raw);
  if (text.empty()) {
    throw std::invalid_argument(what + " is empty, but must be an integer");
  }
  // A lone "-" has size 1, equal to `sign`, and is refused.
  const std::size_t sign = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.size() == sign || text.find_first_not_of("0123456789", sign) != std::string::npos) {
    throw std::invalid_argument(what + " '" + printable_text(raw) + "' is not an integer");
  }
  // strtoll sets errno on overflow but never clears it; a stale ERANGE would refuse a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // 2147483648 fits a long long and fails the comparison; ERANGE catches what overflows even that.
  if (errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    throw std::invalid_argument(what + " " + text + " lies outside the 32-bit range");
  }
  return static_cast<int32_t>(v);
}

}  // namespace svmh
