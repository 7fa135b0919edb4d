/*
 * Reads plain files of one number a line, and makes a run's observations from a parsed series.
 * read_series does the reading on a stream it leaves open, and read_series_file opens and closes
 * the file around it. The run functions parse text or a path, then series_from_input checks the
 * options, turns prices into returns and returns into log squares, in that order.
 */
#include "series_input.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "options.h"
#include "returns.h"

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
    // A closing newline leaves one empty pass at EOF, which is not a line. A last line without a
    // newline is still parsed, so both endings give the same values.
    if (!more && line.empty()) {
      break;
    }
    // Blank lines count too, so the number in an error matches the file.
    ++line_number;
    const std::string item = without_outer_space(line);
    if (!item.empty()) {
      values.push_back(parse_double(item, name + " line " + std::to_string(line_number)));
    }
  }
  // fgetc returns EOF for a read error as well as at the end; only ferror tells them apart.
  if (std::ferror(in)) {
    throw std::invalid_argument("cannot read " + name + ": " + std::strerror(errno));
  }
  if (values.empty()) {
    throw std::invalid_argument(name + " holds no observation");
  }
  arma::vec y(values.size(), arma::fill::zeros);
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    y(t) = values[t];
  }
  return y;
}

arma::vec read_series_file(const std::string& path) {
  if (path == "-") {
    return read_series(stdin, "standard input");
  }
  // Closes the file even when read_series throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "r"), &std::fclose);
  if (!in) {
    throw std::invalid_argument("cannot open " + path + ": " + std::strerror(errno));
  }
  return read_series(in.get(), path);
}

namespace {

run_series series_from_input(series_input input, const std::string& name, const cli_options& o) {
  if (input.table && !(o.prices || o.returns || o.y)) {
    const std::string what =
        input.name.empty() ? "its values are" : "its column '" + input.name + "' holds";
    throw std::invalid_argument(name + " is a table: say what " + what +
                                " with --prices, --returns or --y (y_t itself, the log of a "
                                "squared demeaned return)");
  }
  if (o.prices) {
    input = returns_from_prices(input, o.price_scale);
  }
  run_series s;
  s.y = o.prices || o.returns ? log_squared_returns(input.values) : input.values;
  s.input = std::move(input);
  return s;
}

}  // namespace

run_series series_for_run(const std::string& text, const std::string& name, const cli_options& o) {
  return series_from_input(parse_series_text(text, name, {o.column, o.date_column}), name, o);
}

run_series read_series_for_run(const cli_options& o) {
  const std::string name = o.series_path == "-" ? "standard input" : o.series_path;
  return series_from_input(read_series_input(o.series_path, {o.column, o.date_column}), name, o);
}

}  // namespace svmh
