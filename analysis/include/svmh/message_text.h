#ifndef SVMH_MESSAGE_TEXT_H
#define SVMH_MESSAGE_TEXT_H

#include <string>

namespace svmh {

// The text with its control characters written as escapes (\r, \t, \0,
// \x1b, ...), so that a message quoting a user's input stays one readable line.
std::string printable_text(const std::string& text);

}  // namespace svmh

#endif
