/*
 * Checks the first bytes of a binary file of draws and returns its shape, before any of the
 * doubles are read. The checks run in a needed order: the layout tag, then the range of the
 * counts, then the file's exact size, then the memory left, so the size arithmetic works only on
 * counts already known not to overflow. Each failure throws std::invalid_argument with the file's
 * name in printable form.
 */
#include <svmh/binary_draws.h>

#include <limits>
#include <stdexcept>

#include <svmh/message_text.h>

namespace svmh {

namespace {

uint64_t little_endian_at(const std::string& bytes, std::size_t at) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended where char
    // is signed and would set all the higher bits. Bytes 2C 01 and six zeros give 0x012C = 300 on
    // every host.
    v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return v;
}

std::string counts_text(uint64_t rows, uint64_t cols) {
  return std::to_string(rows) + " x " + std::to_string(cols);
}

}  // namespace

binary_draws_header read_binary_draws_header(const std::string& first_bytes, uint64_t file_bytes,
                                             double usable_bytes, const std::string& name) {
  const std::string shown = printable_text(name);
  const std::string layout = first_bytes.substr(0, 8);
  if (first_bytes.size() < 24 || (layout != "SVMHBIN1" && layout != "SVMHBIN2")) {
    throw std::invalid_argument(shown +
                                " is not a binary file of draws (it begins with neither SVMHBIN1 "
                                "nor SVMHBIN2)");
  }
  binary_draws_header h;
  h.row_major = layout == "SVMHBIN2";
  h.rows = little_endian_at(first_bytes, 8);
  h.cols = little_endian_at(first_bytes, 16);
  // The tool's counts are a 32-bit row count times at most a few thousand
  // chains, and a 32-bit series: far below 2^40, where an array's dimension
  // stays within what every host can index even with no element.
  const uint64_t most_count = uint64_t{1} << 40;
  // The most doubles whose bytes plus the header fit in 64 bits. Dividing by the columns avoids
  // forming rows times columns, which could wrap even with both counts within 2^40.
  const uint64_t most = (std::numeric_limits<uint64_t>::max() - 24) / 8;
  if (h.rows > most_count || h.cols > most_count || (h.cols != 0 && h.rows > most / h.cols)) {
    throw std::invalid_argument(shown + " claims " + counts_text(h.rows, h.cols) +
                                " doubles, more than any file of draws holds: it is not a file "
                                "the tool wrote");
  }
  const uint64_t needed = 24 + 8 * h.rows * h.cols;
  // Both a file cut short and one with bytes left over are refused: 3 x 2 doubles need exactly 24
  // + 48 = 72 bytes.
  if (file_bytes != needed) {
    throw std::invalid_argument(shown + " holds " + std::to_string(file_bytes) + " bytes, but " +
                                counts_text(h.rows, h.cols) + " doubles after the header are " +
                                std::to_string(needed));
  }
  const double matrix_bytes = 8.0 * static_cast<double>(h.rows) * static_cast<double>(h.cols);
  // A negative usable_bytes skips this check.
  if (usable_bytes >= 0 && matrix_bytes * 2 > usable_bytes) {
    throw std::invalid_argument(shown + " holds " + counts_text(h.rows, h.cols) + " doubles (" +
                                std::to_string(matrix_bytes / 1073741824.0).substr(0, 6) +
                                " GiB), which with their copy do not fit the memory left (" +
                                std::to_string(usable_bytes / 1073741824.0).substr(0, 6) + " GiB)");
  }
  return h;
}

}  // namespace svmh
