#ifndef SVMH_SAMPLER_MEMORY_CHECK_H
#define SVMH_SAMPLER_MEMORY_CHECK_H

#include <cstdint>
#include <optional>

#include <svmh/input_check.h>

namespace svmh {

// The bytes a run needs: its stored draws `copies` times (a host that copies
// its outputs on return holds them twice at its peak), what the run keeps
// besides (O(T)), and `extra` bytes of the caller's own.
double bytes_needed_for_run(int32_t n_keep, int32_t T, bool paths_stored, int copies,
                            double extra = 0);

// What the process may still allocate: the tightest of the memory the system
// can give without swapping, what is left under the address-space limit
// (ulimit -v) and what is left under the limits of the process's control
// groups. nullopt where none of them is known.
std::optional<double> usable_memory_bytes();

// Refuses a run whose results would not fit, before anything is allocated:
// the alternative is an allocation failure after minutes of sampling, or the
// whole process killed by the system once the pages are touched.
std::optional<input_problem> check_memory_for_run(int32_t n_keep, int32_t T, bool paths_stored,
                                                  int copies, double extra = 0);

}  // namespace svmh

#endif
