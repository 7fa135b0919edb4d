/*
 * Formats draws through one buffer in either layout and hands a write failure back as a return
 * value.
 */
#include <svmh/draws_output.h>

#include "binary_layout.h"
#include "csv_writing.h"

namespace svmh {

int write_text(int fd, const std::string& text) {
  return write_all(fd, text.data(), text.size());
}

int write_draws(int fd, draws_format format, const std::string& csv_header,
                const arma::mat& draws) {
  text_buffer out;
  out.fd = fd;
  start_writeback_as_written(out);
  if (format == draws_format::csv) {
    put_csv(out, csv_header, draws, csv_threads());
  } else {
    put_binary(out, draws);
  }
  // Flushed before the error is read, so a failure here is returned too.
  flush_text(out);
  return out.error;
}

}  // namespace svmh
