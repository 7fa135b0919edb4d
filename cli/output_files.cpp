#include "output_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files a signal handler must remove. Signal handlers see only
// static storage, so this table is the tool's one piece of process-wide
// state; a slot is filled before it is marked in use and unmarked before it
// is reused.
constexpr int max_pending = 8;
char pending_paths[max_pending][4096];
volatile std::sig_atomic_t pending_in_use[max_pending];

int claim_signal_slot(const std::string& temp_path) {
  for (int i = 0; i < max_pending; ++i) {
    if (!pending_in_use[i] && temp_path.size() < sizeof pending_paths[i]) {
      std::memcpy(pending_paths[i], temp_path.c_str(), temp_path.size() + 1);
      pending_in_use[i] = 1;
      return i;
    }
  }
  return -1;
}

void release_signal_slot(pending_file& file) {
  if (file.signal_slot >= 0) {
    pending_in_use[file.signal_slot] = 0;
    file.signal_slot = -1;
  }
}

extern "C" void remove_pending_and_stop(int signal_number) {
  for (int i = 0; i < max_pending; ++i) {
    if (pending_in_use[i]) {
      ::unlink(pending_paths[i]);
    }
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

void install_output_signal_handlers() {
  std::signal(SIGINT, remove_pending_and_stop);
  std::signal(SIGTERM, remove_pending_and_stop);
  std::signal(SIGXFSZ, SIG_IGN);
}

pending_file open_pending_file(const std::string& path) {
  pending_file file;
  file.path = path;
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".partial.XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  // Blocking the signals while the name is created and registered leaves no
  // moment in which a signal could miss the new file.
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &previous);
  file.fd = ::mkstemp(name.data());
  const int error = errno;
  if (file.fd >= 0) {
    file.temp_path = name.data();
    file.signal_slot = claim_signal_slot(file.temp_path);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (file.fd < 0) {
    fail(path, error);
  }
  return file;
}

void discard_pending_file(pending_file& file) {
  if (file.fd >= 0) {
    ::close(file.fd);
    file.fd = -1;
  }
  if (!file.temp_path.empty()) {
    ::unlink(file.temp_path.c_str());
    file.temp_path.clear();
  }
  release_signal_slot(file);
}

void write_pending_file(pending_file& file, const std::function<int(int fd)>& write_content) {
  int error = write_content(file.fd);
  if (error == 0 && ::fsync(file.fd) != 0) {
    error = errno;
  }
  if (::close(file.fd) != 0 && error == 0) {
    error = errno;
  }
  file.fd = -1;
  if (error != 0) {
    discard_pending_file(file);
    fail(file.path, error);
  }
}

void publish_pending_file(pending_file& file) {
  // mkstemp makes the file private; results are ordinary files.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(file.temp_path.c_str(), 0666 & ~mask);
  if (std::rename(file.temp_path.c_str(), file.path.c_str()) != 0) {
    const int error = errno;
    discard_pending_file(file);
    fail(file.path, error);
  }
  file.temp_path.clear();
  release_signal_slot(file);
}
