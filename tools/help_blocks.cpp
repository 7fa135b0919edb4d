// Keeps the help made from the library's tables current in the files that
// hold it: --check ROOT fails (exit 1) naming each file whose text differs
// from the tables; --write ROOT rewrites them.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/help_texts.h>

namespace {

// The files, from the project's root, that hold blocks of help.
const char* const help_files[] = {"docs/models.md",         "docs/reference.md",
                                  "octave/svmh.m",          "octave/svmh_fit.m",
                                  "octave/svmh_settings.m", "python/svmh/_fit.py"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

// The first line (from 1) where a and b differ.
std::size_t first_difference(const std::string& a, const std::string& b) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    line += a[i] == '\n';
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "--check" && mode != "--write") {
    std::cerr << "usage: svmh_help_blocks --check|--write ROOT\n";
    return 2;
  }
  const std::string root = argv[2];
  const auto blocks = svmh::help_blocks();
  int stale = 0;
  std::vector<std::string> found;
  try {
    for (const char* file : help_files) {
      const std::string path = root + "/" + file;
      const std::string text = read_file(path);
      const std::string current = svmh::with_current_help(text, blocks, &found);
      if (current == text) {
        continue;
      }
      if (mode == "--write") {
        write_file(path, current);
        std::cout << "rewrote " << file << "\n";
      } else {
        std::cerr << file << ":" << first_difference(text, current)
                  << ": the help made from the tables is not current; scripts/update_help.sh "
                     "rewrites it\n";
        ++stale;
      }
    }
    // A block that no file holds any more would go stale unseen.
    for (const auto& b : blocks) {
      if (std::find(found.begin(), found.end(), b.name) == found.end()) {
        std::cerr << "svmh_help_blocks: no file holds the help block '" << b.name << "'\n";
        ++stale;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "svmh_help_blocks: " << e.what() << "\n";
    return 2;
  }
  return stale == 0 ? 0 : 1;
}
