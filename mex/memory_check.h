#ifndef SVMH_MEX_MEMORY_CHECK_H
#define SVMH_MEX_MEMORY_CHECK_H

#include <cstdint>
#include <optional>

#include "input_check.h"

// The bytes a call needs: its output arrays and what the run keeps besides.
double bytes_needed_for_call(int32_t n_keep, int32_t T, bool paths_asked_for);

// The memory the system can still give without swapping, or nullopt where the
// system does not say.
std::optional<double> available_memory_bytes();

// Refuses a call whose results would not fit in the available memory, before
// anything is allocated: the alternative is the whole host process killed by
// the system once the pages are touched.
std::optional<input_problem> check_memory_for_call(int32_t n_keep, int32_t T, bool paths_asked_for);

#endif
