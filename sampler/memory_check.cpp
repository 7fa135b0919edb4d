#include <svmh/error_ids.h>
#include <svmh/memory_check.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace svmh {

namespace {

// The number after `key` in a "key value unit" file such as /proc/meminfo, in bytes.
std::optional<double> field_kib(const std::string& file, const char* key) {
  std::ifstream in(file);
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0) {
      return 1024.0 * std::strtod(line.c_str() + n, nullptr);
    }
  }
  return std::nullopt;
}

// A control-group file holding one number of bytes. Its absence, "max" (cgroup
// v2) and anything not a number are no limit; so is a value from 2^60 on,
// which is how cgroup v1 writes none (2^63 less a page).
std::optional<double> cgroup_number(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v < 0x1p60)) {
    return std::nullopt;
  }
  return v;
}

std::optional<double> tighter(std::optional<double> a, std::optional<double> b) {
  if (!a) {
    return b;
  }
  if (!b) {
    return a;
  }
  return std::min(*a, *b);
}

std::optional<double> address_space_left(const memory_folders& folders) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const double used = field_kib(folders.proc + "/self/status", "VmSize:").value_or(0);
  return std::max(0.0, static_cast<double>(limit.rlim_cur) - used);
}

// The names of one version's files: the group's limit and what it uses now.
struct group_files {
  const char* limit;
  const char* usage;
};

constexpr group_files cgroup_v2_files = {"/memory.max", "/memory.current"};
constexpr group_files cgroup_v1_files = {"/memory.limit_in_bytes", "/memory.usage_in_bytes"};

// What is left under the group at `path` ("/a/b", as /proc/self/cgroup writes
// it) below `root`, and under every group above it up to the root itself (the
// container's own group, seen through a cgroup namespace): a parent's limit
// binds its children's sum, so the tightest wins.
std::optional<double> left_in_group_and_parents(const std::string& root, std::string path,
                                                const group_files& files) {
  std::optional<double> left;
  for (;;) {
    while (!path.empty() && path.back() == '/') {
      path.pop_back();
    }
    const std::string dir = root + path;
    const auto limit = cgroup_number(dir + files.limit);
    const auto usage = cgroup_number(dir + files.usage);
    if (limit && usage) {
      left = tighter(left, std::max(0.0, *limit - *usage));
    }
    if (path.empty()) {
      return left;
    }
    path.erase(path.find_last_of('/'));
  }
}

// Whether `controllers` ("cpu,memory") names the memory controller.
bool names_memory(const std::string& controllers) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = controllers.find(',', start);
    if (controllers.compare(start, comma - start, "memory") == 0) {
      return true;
    }
    if (comma == std::string::npos) {
      return false;
    }
    start = comma + 1;
  }
}

// Each line of /proc/self/cgroup is "hierarchy:controllers:path"; cgroup v2's
// one hierarchy has hierarchy 0 and no controllers, v1's memory controller
// has a hierarchy of its own mounted at <root>/memory.
std::optional<double> cgroup_left(const memory_folders& folders) {
  std::optional<double> left;
  std::ifstream groups(folders.proc + "/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) {
      continue;
    }
    std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') {
      path.insert(0, "/");
    }
    const std::string hierarchy = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    if (hierarchy == "0" && controllers.empty()) {
      left = tighter(left, left_in_group_and_parents(folders.cgroup, path, cgroup_v2_files));
    } else if (names_memory(controllers)) {
      left = tighter(left,
                     left_in_group_and_parents(folders.cgroup + "/memory", path, cgroup_v1_files));
    }
  }
  return left;
}

}  // namespace

double bytes_needed_for_run(int32_t n_keep, int32_t T, bool paths_stored, int copies,
                            double extra) {
  const double cell = sizeof(double);
  const double results = cell * n_keep * (3.0 + (paths_stored ? T : 0));
  // Of its own the run keeps O(T): the series, the path, the sweep's
  // workspace and a block of stored paths.
  const double run = cell * 16.0 * T;
  return copies * results + run + extra;
}

std::optional<double> usable_memory_bytes(const memory_folders& folders) {
  return tighter(
      tighter(field_kib(folders.proc + "/meminfo", "MemAvailable:"), address_space_left(folders)),
      cgroup_left(folders));
}

std::optional<double> usable_memory_bytes() {
  return usable_memory_bytes(memory_folders{});
}

std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T, bool paths_stored,
                                                  int copies, double extra,
                                                  const memory_folders& folders) {
  const double needed = bytes_needed_for_run(n_keep, T, paths_stored, copies, extra);
  const std::optional<double> usable = usable_memory_bytes(folders);
  if (!usable || needed <= *usable) {
    return std::nullopt;
  }
  char message[320];
  std::snprintf(message, sizeof message,
                "the results of %d stored draws of %d points need %.3g GB of memory, but only "
                "%.3g GB can be had (free memory, ulimit -v and control-group limits): store "
                "fewer draws (a larger n_thin or n_burn)",
                n_keep, T, needed / 1e9, *usable / 1e9);
  return input_problem{ids::out_of_memory, message};
}

std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T, bool paths_stored,
                                                  int copies, double extra) {
  return check_memory_for_run(n_keep, T, paths_stored, copies, extra, memory_folders{});
}

}  // namespace svmh
