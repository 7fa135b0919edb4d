#ifndef SVMH_TESTS_FILE_SUPPORT_H
#define SVMH_TESTS_FILE_SUPPORT_H

// Files for the tests of what is written and read: a file's bytes, and a
// temporary file that removes itself.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace svmh {

inline std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new empty file under /tmp, open for writing as `fd` until closed, and
// removed at the end of the scope.
struct scratch_file {
  std::string path;
  int fd = -1;
  scratch_file() {
    char name[] = "/tmp/svmh_test_XXXXXX";
    fd = ::mkstemp(name);
    path = name;
  }
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;
  void close() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~scratch_file() {
    close();
    ::unlink(path.c_str());
  }
};

}  // namespace svmh

#endif
