#include "draws_output.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "number_text.h"

std::string draws_csv(const std::string& header, const arma::mat& draws) {
  std::string out = header;
  out += '\n';
  out.reserve(out.size() + draws.n_elem * 24);
  for (arma::uword r = 0; r < draws.n_rows; ++r) {
    for (arma::uword c = 0; c < draws.n_cols; ++c) {
      if (c > 0) {
        out += ',';
      }
      append_number(out, draws(r, c));
    }
    out += '\n';
  }
  return out;
}

std::string path_header(arma::uword T) {
  std::string out;
  for (arma::uword t = 0; t < T; ++t) {
    if (t > 0) {
      out += ',';
    }
    out += "h_" + std::to_string(t);
  }
  return out;
}

void write_stream(std::FILE* out, const std::string& content, const std::string& name) {
  if (std::fwrite(content.data(), 1, content.size(), out) != content.size() ||
      std::fflush(out) != 0) {
    throw std::runtime_error("cannot write " + name + ": " + std::strerror(errno));
  }
}
