#ifndef SVMH_BINARY_DRAWS_H
#define SVMH_BINARY_DRAWS_H

// Reading the binary files of draws (svmh --format binary): the one check of
// their header that every front end's reader makes before it allocates.

#include <cstdint>
#include <string>

namespace svmh {

// Where a file's doubles go: SVMHBIN2 row after row, SVMHBIN1 (of earlier
// versions) column after column.
struct binary_draws_header {
  bool row_major = true;
  uint64_t rows = 0, cols = 0;
};

// The header of the file `name` from its first bytes (its first 24, or all
// of a shorter file), its size in bytes, and the bytes a reader may still
// allocate (negative: unknown). Throws std::invalid_argument naming the file
// for one that begins with neither layout, a count above 2^40 (none the tool
// writes), a size other than 24 + 8 rows cols, and, before the reader allocates,
// doubles that would not fit the memory a reader may still allocate (counted
// twice: the file's and the matrix the host makes of them).
[[nodiscard]] binary_draws_header read_binary_draws_header(const std::string& first_bytes,
                                                           uint64_t file_bytes, double usable_bytes,
                                                           const std::string& name);

}  // namespace svmh

#endif
