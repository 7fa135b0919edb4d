/*
 * Makes text fit for one line of a message by writing ASCII control characters as backslash
 * escapes.
 */
#include <svmh/message_text.h>

#include <cstdio>

namespace svmh {

std::string printable_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes (0x80 and up) pass the next test unchanged where char is
    // signed.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      out += code;
    }
  }
  return out;
}

}  // namespace svmh
