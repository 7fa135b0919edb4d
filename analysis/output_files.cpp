#include <svmh/output_files.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <svmh/draws_output.h>

namespace svmh {

// The temporary files a signal handler must remove. Signal handlers see only
// static storage, so this registry is the tool's one piece of process-wide
// state. It grows a block of slots at a time and never shrinks, so that any
// number of outputs (a file of paths per chain) is covered: a new block is
// linked in whole, a slot's path is written before the slot is marked in use,
// and the handler only reads.
constexpr int slots_per_block = 16;

struct pending_slot_block {
  char paths[slots_per_block][PATH_MAX + 32];
  std::atomic<int> in_use[slots_per_block] = {};
  std::atomic<pending_slot_block*> next{nullptr};
};

namespace {

pending_slot_block first_slot_block;
std::mutex slot_registry_lock;  // between threads that open and close outputs

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<pending_slot_block*>::is_always_lock_free,
              "the signal handler reads the registry without taking a lock");

// Every signal whose default action ends the process and that a handler may
// catch. SIGXFSZ is ignored instead, so that a size limit is an error of write.
constexpr int terminating_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE,
                                       SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU, SIGVTALRM,
                                       SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};

sigset_t terminating_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : terminating_signals) {
    sigaddset(&set, s);
  }
  return set;
}

// Holds the terminating signals back while it lives, so that the table and
// the names on disk never disagree when one arrives.
struct signals_held {
  sigset_t previous;
  signals_held() {
    const sigset_t set = terminating_signal_set();
    sigprocmask(SIG_BLOCK, &set, &previous);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
};

// The slot of a new temporary: a free one, or the first of a new block.
pending_slot claim_signal_slot(const std::string& temp_path) {
  if (temp_path.size() >= sizeof first_slot_block.paths[0]) {
    return {};
  }
  const std::lock_guard<std::mutex> guard(slot_registry_lock);
  pending_slot_block* block = &first_slot_block;
  while (true) {
    for (int i = 0; i < slots_per_block; ++i) {
      if (block->in_use[i].load(std::memory_order_relaxed) == 0) {
        std::memcpy(block->paths[i], temp_path.c_str(), temp_path.size() + 1);
        block->in_use[i].store(1, std::memory_order_release);
        return {block, i};
      }
    }
    pending_slot_block* next = block->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      next = new pending_slot_block();  // lives as long as the process
      block->next.store(next, std::memory_order_release);
    }
    block = next;
  }
}

void release_signal_slot(pending_file& file) {
  if (file.signal_slot.block != nullptr) {
    const std::lock_guard<std::mutex> guard(slot_registry_lock);
    file.signal_slot.block->in_use[file.signal_slot.index].store(0, std::memory_order_release);
    file.signal_slot = {};
  }
}

extern "C" void remove_pending_and_stop(int signal_number) {
  for (const pending_slot_block* block = &first_slot_block; block != nullptr;
       block = block->next.load(std::memory_order_acquire)) {
    for (int i = 0; i < slots_per_block; ++i) {
      if (block->in_use[i].load(std::memory_order_acquire) != 0) {
        ::unlink(block->paths[i]);
      }
    }
  }
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal_number);
}

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every symlink of its last component followed, also a
// dangling one, so that the link's target is what gets replaced.
std::string follow_links(const std::string& path) {
  std::string p = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return p;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n < 0) {
      return p;
    }
    const std::string t(target, static_cast<std::size_t>(n));
    p = (!t.empty() && t[0] == '/') ? t : directory_of(p) + "/" + t;
  }
  fail(path, ELOOP);
}

bool written_in_place(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

void open_in_place(pending_file& file) {
  file.kind = output_kind::in_place;
  file.fd = ::open(file.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) {
    fail(file.path, errno);
  }
}

void open_temporary(pending_file& file) {
  file.kind = output_kind::replaced;
  file.final_path = follow_links(file.path);
  struct stat st;
  if (::stat(file.final_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    file.had_final = true;
    file.mode = st.st_mode & 07777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
  }
  // A short suffix on a shortened name keeps the temporary within the
  // file-name limit whatever the length of the final name.
  std::string name = directory_of(file.final_path) + "/" +
                     base_name_of(file.final_path).substr(0, 200) + ".partial.XXXXXX";
  int error = 0;
  {
    const signals_held held;
    file.fd = ::mkstemp(name.data());
    error = errno;
    if (file.fd >= 0) {
      file.temp_path = name;
      file.signal_slot = claim_signal_slot(file.temp_path);
    }
  }
  if (file.fd < 0) {
    fail(file.path, error);
  }
}

// What a result file's mode and owner become: those of the file it replaces,
// or an ordinary new file's.
void take_final_attributes(const pending_file& file) {
  if (file.had_final) {
    ::chmod(file.temp_path.c_str(), file.mode);
    if (::geteuid() == 0) {
      [[maybe_unused]] const int ignored = ::chown(file.temp_path.c_str(), file.owner, file.group);
    }
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(file.temp_path.c_str(), 0666 & ~mask);
}

void forget_temporary(pending_file& file) {
  file.temp_path.clear();
  release_signal_slot(file);
}

}  // namespace

void install_output_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = remove_pending_and_stop;
  action.sa_mask = terminating_signal_set();
  for (int s : terminating_signals) {
    // A signal ignored by whoever started the tool (SIGHUP under nohup) stays
    // ignored; an interrupt or termination always cleans up.
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_IGN && s != SIGINT && s != SIGTERM) {
      continue;
    }
    sigaction(s, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

bool names_a_folder(const std::string& path) {
  const std::string last = base_name_of(path);
  struct stat st;
  return last.empty() || last == "." || last == ".." ||
         (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

void refuse_a_folder(const std::string& path) {
  if (names_a_folder(path)) {
    fail(path, EISDIR);
  }
}

pending_file open_pending_file(const std::string& path) {
  pending_file file;
  file.path = path;
  if (path == "-") {
    file.path = "standard output";
    file.kind = output_kind::standard_output;
    file.fd = STDOUT_FILENO;
    return file;
  }
  refuse_a_folder(path);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (written_in_place(st.st_mode)) {
      open_in_place(file);
      return file;
    }
  }
  open_temporary(file);
  return file;
}

void discard_pending_file(pending_file& file) {
  if (file.fd >= 0 && file.kind != output_kind::standard_output) {
    ::close(file.fd);
  }
  file.fd = -1;
  if (!file.temp_path.empty()) {
    ::unlink(file.temp_path.c_str());
  }
  forget_temporary(file);
}

void write_pending_file(pending_file& file, const std::function<int(int fd)>& write_content) {
  int error = write_content(file.fd);
  if (file.kind == output_kind::replaced) {
    if (error == 0 && ::fsync(file.fd) != 0) {
      error = errno;
    }
  }
  if (file.kind != output_kind::standard_output) {
    if (::close(file.fd) != 0 && error == 0) {
      error = errno;
    }
    file.fd = -1;
  }
  if (error != 0) {
    discard_pending_file(file);
    fail(file.path, error);
  }
}

void write_whole_file(const std::string& path, const std::string& bytes) {
  pending_file file = open_pending_file(path == "-" ? "./-" : path);
  write_pending_file(file, [&](int fd) { return write_text(fd, bytes); });
  publish_pending_files({&file});
}

void publish_pending_files(const std::vector<pending_file*>& files) {
  const signals_held held;
  // An earlier file is kept under a second name until every rename is done.
  std::vector<std::string> backups(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    pending_file& f = *files[i];
    if (f.kind != output_kind::replaced) {
      continue;
    }
    take_final_attributes(f);
    if (f.had_final) {
      const std::string backup = f.temp_path + ".old";
      if (::link(f.final_path.c_str(), backup.c_str()) == 0) {
        backups[i] = backup;
      }
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    pending_file& f = *files[i];
    if (f.kind != output_kind::replaced) {
      continue;
    }
    if (std::rename(f.temp_path.c_str(), f.final_path.c_str()) == 0) {
      continue;
    }
    const int error = errno;
    for (std::size_t j = i; j-- > 0;) {
      const pending_file& done = *files[j];
      if (done.kind != output_kind::replaced) {
        continue;
      }
      if (!backups[j].empty()) {
        std::rename(backups[j].c_str(), done.final_path.c_str());
        backups[j].clear();
      } else if (!done.had_final) {
        ::unlink(done.final_path.c_str());
      }
    }
    for (std::size_t j = i; j < files.size(); ++j) {
      discard_pending_file(*files[j]);
    }
    for (const std::string& b : backups) {
      if (!b.empty()) {
        ::unlink(b.c_str());
      }
    }
    fail(f.path, error);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!backups[i].empty()) {
      ::unlink(backups[i].c_str());
    }
    if (files[i]->kind == output_kind::replaced) {
      forget_temporary(*files[i]);
    }
  }
}

namespace {

// What a path names, for telling whether two paths name one file.
struct file_identity {
  bool standard_stream = false;
  bool exists = false;
  bool character_device = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string where;  // a path not yet there: its directory, resolved, and its name
};

file_identity identify(const std::string& path) {
  file_identity id;
  if (path == "-") {
    id.standard_stream = true;
    return id;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.character_device = S_ISCHR(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  const std::string final_path = follow_links(path);
  char dir[PATH_MAX];
  if (::realpath(directory_of(final_path).c_str(), dir) != nullptr) {
    id.where = std::string(dir) + "/" + base_name_of(final_path);
  } else {
    id.where = final_path;
  }
  return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
  if (a.standard_stream || b.standard_stream) {
    return a.standard_stream && b.standard_stream;
  }
  if (a.exists != b.exists) {
    return false;
  }
  if (a.exists) {
    // Writing one device twice (/dev/null, a terminal) loses nothing.
    return a.device == b.device && a.inode == b.inode && !a.character_device;
  }
  return a.where == b.where;
}

}  // namespace

std::optional<std::string> same_file_problem(const std::vector<named_file>& outputs,
                                             const std::vector<named_file>& inputs) {
  std::vector<file_identity> ids;
  for (const named_file& f : outputs) {
    ids.push_back(identify(f.path));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t j = i + 1; j < ids.size(); ++j) {
      if (same_file(ids[i], ids[j])) {
        const std::string what = ids[i].standard_stream ? "standard output" : outputs[j].path;
        return outputs[i].name + " and " + outputs[j].name + " name the same file (" + what +
               "): give each output a file of its own";
      }
    }
  }
  for (const named_file& input : inputs) {
    if (input.path == "-") {
      continue;  // standard input is no output's
    }
    const file_identity read = identify(input.path);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (same_file(ids[i], read)) {
        return outputs[i].name + " would replace " + input.name + " " + input.path +
               ": write it to another file";
      }
    }
  }
  return std::nullopt;
}

}  // namespace svmh
