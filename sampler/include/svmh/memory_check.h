#ifndef SVMH_SAMPLER_MEMORY_CHECK_H
#define SVMH_SAMPLER_MEMORY_CHECK_H

#include <cstdint>
#include <optional>
#include <string>

#include <svmh/input_check.h>

namespace svmh {

// The bytes a run needs: its stored draws `copies` times (a host that copies
// its outputs on return holds them twice at its peak), what the run keeps
// besides (O(T)), and `extra` bytes of the caller's own. Throws nothing.
[[nodiscard]] double bytes_needed_for_run(int32_t n_keep, int32_t T, bool paths_stored, int copies,
                                          double extra = 0);

// The folders the memory check reads: the process file system (meminfo,
// self/status, self/cgroup) and the root of the control groups' hierarchy
// (the memory controller's folder "memory" below it under cgroup v1).
struct memory_folders {
  std::string proc = "/proc";
  std::string cgroup = "/sys/fs/cgroup";
};

// What the process may still allocate: the tightest of the memory the system
// can give without swapping (MemAvailable), what is left under the
// address-space limit (ulimit -v) and what is left under the limits of the
// process's control group and of every group above it. nullopt where none of
// them is known. Reads the system's own folders. A file that is missing or
// unreadable counts as no limit; throws only std::bad_alloc.
[[nodiscard]] std::optional<double> usable_memory_bytes();
// The same read from `folders`.
[[nodiscard]] std::optional<double> usable_memory_bytes(const memory_folders& folders);

// Refuses a run whose results would not fit, before anything is allocated:
// the alternative is an allocation failure after minutes of sampling, or the
// whole process killed by the system once the pages are touched. Reads the
// system's own folders; throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T,
                                                                bool paths_stored, int copies,
                                                                double extra = 0);
// The same read from `folders`.
[[nodiscard]] std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T,
                                                                bool paths_stored, int copies,
                                                                double extra,
                                                                const memory_folders& folders);

}  // namespace svmh

#endif
