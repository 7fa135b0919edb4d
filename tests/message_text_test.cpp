// Texts as a terminal shows them: control characters escaped.

#include <gtest/gtest.h>

#include <string>

#include <svmh/message_text.h>

using namespace svmh;

namespace {

TEST(MessageText, ControlCharactersAreEscaped) {
  EXPECT_EQ(printable_text(std::string("a\rb\0c\x1b\td\n", 9)), "a\\rb\\0c\\x1b\\td\\n");
  EXPECT_EQ(printable_text("plain, 1.5 and ü"), "plain, 1.5 and ü");
}

}  // namespace
