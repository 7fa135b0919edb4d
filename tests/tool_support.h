#ifndef SVMH_TESTS_TOOL_SUPPORT_H
#define SVMH_TESTS_TOOL_SUPPORT_H

// Running the svmh binary (SVMH_BINARY) in a scratch folder of its own.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_support.h"

namespace svmh {

// What a run of the tool gave: its status, its output, its standard error
// with each line's identifier ("... [svmh:badThin]") taken off, and those
// identifiers in their lines' order.
struct outcome {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> ids;
};

// Standard error as `o.err` holds it, and the identifiers that ended its lines.
inline outcome without_ids(int status, std::string out, const std::string& err) {
  outcome o{status, std::move(out), "", {}};
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.rfind(" [svmh:");
    if (open != std::string::npos && line.back() == ']') {
      o.ids.push_back(line.substr(open + 2, line.size() - open - 3));
      line.erase(open);
    }
    o.err += line + (lines.eof() && err.back() != '\n' ? "" : "\n");
  }
  return o;
}

struct scratch_dir {
  scratch_dir() {
    char name[] = "/tmp/svmh_cli_XXXXXX";
    path = mkdtemp(name);
  }
  ~scratch_dir() { std::system(("rm -rf " + path).c_str()); }
  std::string file(const std::string& name, const std::string& text) const {
    const std::string p = path + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
  std::string path;
};

// A path as one word of a shell script, whatever it holds (spaces, quotes).
inline std::string shell_quoted(const std::string& path) {
  std::string out = "'";
  for (const char c : path) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// Runs a shell script in which $SVMH is the tool, capturing what it prints.
inline outcome run_script(const scratch_dir& dir, const std::string& script) {
  const std::string out = dir.path + "/stdout", err = dir.path + "/stderr";
  const std::string file = dir.path + "/script.sh";
  std::ofstream(file) << "SVMH='" << SVMH_BINARY << "'\n{ " << script << "\n}\n";
  const std::string command = "bash " + file + " >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  return without_ids(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents_of(out), contents_of(err));
}

inline outcome run_svmh(const scratch_dir& dir, const std::string& args) {
  return run_script(dir, "\"$SVMH\" " + args);
}

}  // namespace svmh

#endif
