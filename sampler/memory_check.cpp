#include <svmh/memory_check.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace svmh {

namespace {

// The number after `key` in a "key value unit" file such as /proc/meminfo.
std::optional<double> field_kib(const char* file, const char* key) {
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

// A cgroup file holding one number, or "max".
std::optional<double> cgroup_number(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text == "max") {
    return std::nullopt;
  }
  return std::strtod(text.c_str(), nullptr);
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

std::optional<double> address_space_left() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const double used = field_kib("/proc/self/status", "VmSize:").value_or(0);
  return std::max(0.0, static_cast<double>(limit.rlim_cur) - used);
}

// cgroup v2: the process's group and each above it; v1: the memory controller's group.
std::optional<double> cgroup_left() {
  std::optional<double> left;
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    std::string dir;
    if (line.compare(0, 3, "0::") == 0) {
      dir = "/sys/fs/cgroup" + line.substr(3);
      for (;;) {
        const auto max = cgroup_number(dir + "/memory.max");
        const auto current = cgroup_number(dir + "/memory.current");
        if (max && current) {
          left = tighter(left, std::max(0.0, *max - *current));
        }
        if (dir == "/sys/fs/cgroup") {
          break;
        }
        dir = dir.substr(0, dir.find_last_of('/'));
      }
    } else if (line.find(":memory:") != std::string::npos) {
      dir = "/sys/fs/cgroup/memory" + line.substr(line.find(":memory:") + 8);
      const auto max = cgroup_number(dir + "/memory.limit_in_bytes");
      const auto usage = cgroup_number(dir + "/memory.usage_in_bytes");
      // v1 reports "no limit" as a number near 2^63.
      if (max && usage && *max < 1e18) {
        left = tighter(left, std::max(0.0, *max - *usage));
      }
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

std::optional<double> usable_memory_bytes() {
  return tighter(tighter(field_kib("/proc/meminfo", "MemAvailable:"), address_space_left()),
                 cgroup_left());
}

std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T, bool paths_stored,
                                                  int copies, double extra) {
  const double needed = bytes_needed_for_run(n_keep, T, paths_stored, copies, extra);
  const std::optional<double> usable = usable_memory_bytes();
  if (!usable || needed <= *usable) {
    return std::nullopt;
  }
  char message[320];
  std::snprintf(message, sizeof message,
                "the results of %d stored draws of %d points need %.3g GB of memory, but only "
                "%.3g GB can be had (free memory, ulimit -v and control-group limits): store "
                "fewer draws (a larger n_thin or n_burn)",
                n_keep, T, needed / 1e9, *usable / 1e9);
  return input_problem{"svmh:outOfMemory", message};
}

}  // namespace svmh
