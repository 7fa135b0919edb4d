#ifndef SVMH_TESTS_TOOL_SUPPORT_H
#define SVMH_TESTS_TOOL_SUPPORT_H

// Running the svmh binary (SVMH_BINARY) in a scratch folder of its own.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "file_support.h"

namespace svmh {

struct outcome {
  int status;
  std::string out;
  std::string err;
};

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
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents_of(out), contents_of(err)};
}

inline outcome run_svmh(const scratch_dir& dir, const std::string& args) {
  return run_script(dir, "\"$SVMH\" " + args);
}

}  // namespace svmh

#endif
