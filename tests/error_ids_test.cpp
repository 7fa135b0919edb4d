// The table of identifiers against the sources: every identifier a source
// names is in it, the C++ sources name them through its constants, and every
// identifier in it is raised somewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/error_ids.h>
#include "file_support.h"

using namespace svmh;

namespace {

namespace fs = std::filesystem;

// The path picks the naming rules a file is held to, by its extension; the text is the whole file,
// comments included.
struct source_file {
  fs::path path;
  std::string text;
};

// The front ends' and the libraries' sources, the table's own header aside.
std::vector<source_file> sources() {
  const fs::path root = SVMH_SOURCE_ROOT;
  std::vector<source_file> files;
  for (const char* dir : {"sampler", "analysis", "cli", "mex", "octave", "python"}) {
    // A directory that doesn't exist makes the iterator throw, so a renamed one fails the test
    // instead of quietly shrinking the scan.
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      const fs::path& p = entry.path();
      const std::string ext = p.extension().string();
      const bool source = ext == ".cpp" || ext == ".h" || ext == ".m" || ext == ".py";
      // Tests are left out because they can name an identifier without raising it, and a mere
      // mention counts as a use below.
      if (!entry.is_regular_file() || !source || p.filename() == "error_ids.h" ||
          p.string().find("/tests/") != std::string::npos) {
        continue;
      }
      files.push_back({p, contents_of(p.string())});
    }
  }
  return files;
}

// A set drops repeats, so the check for duplicates walks the table itself.
std::set<std::string> table_ids() {
  std::set<std::string> ids;
  for (const error_spec& e : error_table) {
    ids.insert(e.id);
  }
  return ids;
}

bool is_cpp(const fs::path& p) {
  return p.extension() == ".cpp" || p.extension() == ".h";
}

// The constant's name of an identifier: svmh:lowESS is ids::low_ess.
std::string constant_of(const std::string& id) {
  std::string name;
  // Skips the five characters of "svmh:"; a shorter identifier would make substr throw.
  for (const char c : id.substr(5)) {
    if (c >= 'A' && c <= 'Z') {
      if (name.empty() || name.back() != '_') {
        name += '_';
      }
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return "ids::" + name;
}

}  // namespace

TEST(ErrorIds, TheTableHoldsEachIdentifierOnceWithAMeaning) {
  std::set<std::string> seen;
  for (const error_spec& e : error_table) {
    EXPECT_TRUE(seen.insert(e.id).second) << e.id << " twice";
    // regex_match must cover the whole identifier: a lower-case letter, then at least one more
    // letter, with no digits or underscores.
    EXPECT_TRUE(std::regex_match(std::string(e.id), std::regex("svmh:[a-z][A-Za-z]+"))) << e.id;
    EXPECT_GT(std::string(e.meaning).size(), 10u) << e.id;
  }
}

TEST(ErrorIds, EveryIdentifierTheSourcesNameIsTheTablesAndCppNamesThemByConstant) {
  const std::set<std::string> known = table_ids();
  // A C++ qualifier such as svmh::run_error doesn't match, since a letter has to follow the first
  // colon.
  const std::regex id("svmh:[A-Za-z]+");
  const std::regex literal("\"svmh:[A-Za-z]+\"");
  for (const source_file& f : sources()) {
    // This pass reads the raw text, so an identifier quoted in a comment must be in the table too.
    for (std::sregex_iterator m(f.text.begin(), f.text.end(), id), end; m != end; ++m) {
      EXPECT_TRUE(known.count(m->str()) == 1) << f.path << " names " << m->str();
    }
    if (!is_cpp(f.path)) {
      continue;
    }
    std::istringstream lines(f.text);
    for (std::string line; std::getline(lines, line);) {
      // Without a "//" find returns npos, and substr then keeps the whole line.
      const std::string code = line.substr(0, line.find("//"));  // comments may quote them
      std::smatch m;
      EXPECT_FALSE(std::regex_search(code, m, literal))
          << f.path << " spells " << m.str() << " out: use its constant of error_ids.h";
    }
  }
}

TEST(ErrorIds, EveryIdentifierOfTheTableIsRaisedSomewhere) {
  const std::vector<source_file> files = sources();
  for (const error_spec& e : error_table) {
    bool used = false;
    for (const source_file& f : files) {
      // Only the opening quote is part of the search, so a literal that runs on after the
      // identifier still counts.
      const std::string wanted = is_cpp(f.path) ? constant_of(e.id) : "'" + std::string(e.id);
      const std::string also = "\"" + std::string(e.id);
      // The double-quoted form counts only outside C++, where a use has to go through the
      // constant.
      used = used || f.text.find(wanted) != std::string::npos ||
             (!is_cpp(f.path) && f.text.find(also) != std::string::npos);
    }
    EXPECT_TRUE(used) << e.id << " is raised nowhere";
  }
}
