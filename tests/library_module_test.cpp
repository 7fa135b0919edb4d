// The library module's help text (octave/svmh_library.m) names exactly the
// operations of its table (mex/library_operations.h), so that a user reading
// `help svmh_library` finds every operation and no operation that is gone.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include "file_support.h"
#include "test_support.h"

using svmh::contents_of;

namespace {

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Every name made of word characters that stands between `before` and a text
// that starts with `after(name)`.
template <typename After>
std::set<std::string> names_between(const std::string& text, const std::string& before,
                                    After after) {
  std::set<std::string> found;
  for (std::size_t at = text.find(before); at != std::string::npos;
       at = text.find(before, at + 1)) {
    const std::size_t start = at + before.size();
    std::size_t end = start;
    while (end < text.size() && is_word_char(text[end])) {
      ++end;
    }
    const std::string name = text.substr(start, end - start);
    if (!name.empty() && text.compare(end, after(name).size(), after(name)) == 0) {
      found.insert(name);
    }
  }
  return found;
}

TEST(LibraryModule, HelpNamesEveryOperationOfTheTable) {
  // A row of the table: {"name", name_operation, arity}.
  const std::set<std::string> table =
      names_between(contents_of(SVMH_LIBRARY_OPERATIONS), "{\"",
                    [](const std::string& name) { return "\", " + name + "_operation, "; });
  const std::set<std::string> help =
      names_between(contents_of(SVMH_LIBRARY_HELP), "svmh_library('",
                    [](const std::string&) { return std::string("'"); });
  EXPECT_GE(table.size(), 20u);  // the table was read
  EXPECT_EQ(help, table);
}

}  // namespace
