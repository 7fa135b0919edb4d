#ifndef SVMH_SAMPLER_NUMBER_TEXT_H
#define SVMH_SAMPLER_NUMBER_TEXT_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace svmh {

// Room for one number as put_number_text writes it: the shortest form of a
// double is at most 24 characters.
inline constexpr std::size_t max_number_text_chars = 32;

// Writes x at `at`, which has room for max_number_text_chars characters, in
// the shortest form that reads back as the same double; non-finite values as
// nan, inf and -inf, whatever the sign of a NaN. Returns the end. The one
// formatting of a number that every text of numbers (messages, tables, the
// CSV draws) is made with. Throws nothing.
inline char* put_number_text(char* at, double x) {
  if (std::isnan(x)) {
    std::memcpy(at, "nan", 3);
    return at + 3;
  }
  return std::to_chars(at, at + max_number_text_chars, x).ptr;
}

// Appends x as put_number_text writes it. Throws only std::bad_alloc, as number_text.
inline void append_number(std::string& out, double x) {
  char text[max_number_text_chars];
  out.append(text, put_number_text(text, x));
}

[[nodiscard]] inline std::string number_text(double x) {
  std::string out;
  append_number(out, x);
  return out;
}

}  // namespace svmh

#endif
