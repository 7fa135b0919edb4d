/*
 * Reads one number a line from an open stream, which stays open for the caller to close. Blank
 * lines are skipped but counted, so an error names the line as the file has it.
 */
#include <svmh/series_input.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <svmh/number_parse.h>
#include <svmh/refusal.h>

namespace svmh {

arma::vec read_series(std::FILE* in, const std::string& name) {
  std::vector<double> values;
  std::string line;
  long line_number = 0;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
    }
    more = (c != EOF);
    // A last line without a newline is not empty here and is still parsed.
    if (!more && line.empty()) {
      break;
    }
    ++line_number;
    const std::string item = without_outer_space(line);
    if (!item.empty()) {
      values.push_back(parse_double(item, name + " line " + std::to_string(line_number)));
    }
  }
  // fgetc returns EOF for a failure as well as the end; testing this before emptiness keeps a
  // failed read from being reported as an empty series.
  if (std::ferror(in)) {
    throw refusal(ids::cannot_read, "cannot read " + name + ": " + std::strerror(errno));
  }
  if (values.empty()) {
    throw refusal(ids::bad_series, name + " holds no observation");
  }
  arma::vec y(values.size(), arma::fill::zeros);
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    y(t) = values[t];
  }
  return y;
}

}  // namespace svmh
