#ifndef SVMH_ANALYSIS_ASCII_CASE_H
#define SVMH_ANALYSIS_ASCII_CASE_H

// Names compared in any case, as the table readers compare them. Not a
// public header.

#include <string>

namespace svmh {

// The letters A-Z as a-z, every other byte as it is: the same in every
// locale, and no byte of a UTF-8 sequence changed.
inline std::string lower_case(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

}  // namespace svmh

#endif
