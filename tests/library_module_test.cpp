// The library module's help text (octave/svmh_library.m) names exactly the
// operations of its table (mex/library_operations.h), so that a user reading
// `help svmh_library` finds every operation and no operation that is gone.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include "file_support.h"
#include "test_support.h"

using svmh::contents_of;

namespace {

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

TEST(LibraryModule, HelpNamesEveryOperationOfTheTable) {
  const std::set<std::string> table = matches(
      contents_of(SVMH_LIBRARY_OPERATIONS), std::regex(R"re(\{"(\w+)", (\w+)_operation, \d\})re"));
  const std::set<std::string> help =
      matches(contents_of(SVMH_LIBRARY_HELP), std::regex(R"re(svmh_library\('(\w+)')re"));
  EXPECT_GE(table.size(), 20u);  // the table was read
  EXPECT_EQ(help, table);
}

}  // namespace
