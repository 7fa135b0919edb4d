/*
 * Estimates in doubles what a call will hold, reads what the system can still give, and turns a
 * shortfall into a problem for the caller. Where the second figure can't be had, the check lets
 * the call through.
 */
#include "memory_check.h"

#include <cstdio>
#include <cstring>
#include <string>

double bytes_needed_for_call(int32_t n_keep, int32_t T, bool paths_asked_for) {
  const double cell = sizeof(double);
  // Three values a draw, plus T when paths are stored: n_keep = 1000 and T = 1000 give 8 * 1000 *
  // 1003 = 8,024,000 bytes, and the run adds 128,000. Multiplying in double keeps large int32
  // counts from overflowing.
  const double outputs = cell * n_keep * (3.0 + (paths_asked_for ? T : 0));
  // The run writes into the outputs; of its own it keeps O(T): the series,
  // the path, the sweep's workspace and a block of stored paths.
  const double run = cell * 16.0 * T;
  return outputs + run;
}

std::optional<double> available_memory_bytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) {
    return std::nullopt;
  }
  char line[256];
  std::optional<double> bytes;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kib = 0;
    // The count is 1 only on the line with this label.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      bytes = 1024.0 * static_cast<double>(kib);
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

std::optional<input_problem> check_memory_for_call(int32_t n_keep, int32_t T,
                                                   bool paths_asked_for) {
  const double needed = bytes_needed_for_call(n_keep, T, paths_asked_for);
  const std::optional<double> available = available_memory_bytes();
  if (!available || needed <= *available) {
    return std::nullopt;
  }
  char message[256];
  std::snprintf(message, sizeof message,
                "the results of %d stored draws of %d points need %.3g GB of memory, but only "
                "%.3g GB are available: store fewer draws (a larger n_thin or n_burn)",
                n_keep, T, needed / 1e9, *available / 1e9);
  return input_problem{"svmh:outOfMemory", message};
}
