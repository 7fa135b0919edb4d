#include "draws_output.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "number_text.h"

std::string draws_csv(const std::string& header, const arma::mat& draws) {
  std::string out = header;
  out += '\n';
  out.reserve(out.size() + draws.n_elem * 24);
  for (arma::uword r = 0; r < draws.n_rows; ++r) {
    for (arma::uword c = 0; c < draws.n_cols; ++c) {
      if (c > 0) {
        out += ',';
      }
      append_number(out, draws(r, c));
    }
    out += '\n';
  }
  return out;
}

std::string path_header(arma::uword T) {
  std::string out;
  for (arma::uword t = 0; t < T; ++t) {
    if (t > 0) {
      out += ',';
    }
    out += "h_" + std::to_string(t);
  }
  return out;
}

namespace {

[[noreturn]] void fail_writing(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

bool write_all(int fd, const std::string& content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void write_file_whole(const std::string& path, const std::string& content) {
  std::string temp_name = path + ".partial.XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    fail_writing(path, errno);
  }
  temp_name = temp.data();
  const bool written = write_all(fd, content) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : write_error;
    ::unlink(temp_name.c_str());
    fail_writing(path, error);
  }
  // mkstemp makes the file private; results are ordinary files.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp_name.c_str(), 0666 & ~mask);
  if (std::rename(temp_name.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    fail_writing(path, error);
  }
}

void write_stream(std::FILE* out, const std::string& content, const std::string& name) {
  if (std::fwrite(content.data(), 1, content.size(), out) != content.size() ||
      std::fflush(out) != 0) {
    fail_writing(name, errno);
  }
}
