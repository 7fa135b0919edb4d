#ifndef SVMH_NUMBER_PARSE_H
#define SVMH_NUMBER_PARSE_H

// Reading numbers from text as the tool and the table reader take them.

#include <cstdint>
#include <string>

namespace svmh {

// `s` without the white space at either end.
std::string without_outer_space(const std::string& s);

// A decimal number: [+-] digits [. digits] [e [+-] digits], with digits on at
// least one side of the point; or nan, inf, infinity in any case, which the
// input check then names. No hexadecimal, no NUL, no space, nothing after the number.
bool is_decimal_number(const std::string& s);

// Parses all of `text` as a double; throws std::invalid_argument naming `what`.
double parse_double(const std::string& text, const std::string& what);

// Parses all of `raw` (space around it allowed) as a decimal integer in the
// 32-bit range; throws std::invalid_argument naming `what`.
int32_t parse_int32(const std::string& raw, const std::string& what);

}  // namespace svmh

#endif
