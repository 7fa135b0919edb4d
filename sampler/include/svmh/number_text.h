#ifndef SVMH_SAMPLER_NUMBER_TEXT_H
#define SVMH_SAMPLER_NUMBER_TEXT_H

#include <charconv>
#include <cmath>
#include <string>

namespace svmh {

// Appends x in the shortest form that reads back as the same double; non-finite
// values as nan, inf and -inf, whatever the sign of a NaN. Throws only
// std::bad_alloc, as number_text.
inline void append_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, x).ptr);
}

[[nodiscard]] inline std::string number_text(double x) {
  std::string out;
  append_number(out, x);
  return out;
}

}  // namespace svmh

#endif
