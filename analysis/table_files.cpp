/*
 * Loads a whole file, or standard input, into memory and passes the text to the parser for a
 * series or for regressors, with the name that its messages should use.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <svmh/refusal.h>
#include <svmh/regressor_table.h>
#include <svmh/table_input.h>

namespace svmh {

namespace {

// How a message names the file: "-" is standard input.
std::string source_name(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

}  // namespace

std::string file_text(const std::string& path) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    throw refusal(ids::cannot_read, "cannot open " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.append(buffer, got);
  }
  // The stream's state and errno are taken before fclose, which may change errno and after which
  // the stream can't be asked. fread returns 0 at the end and on failure alike, so only ferror
  // tells them apart.
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  // Standard input belongs to the process and is left open.
  if (in != stdin) {
    std::fclose(in);
  }
  if (failed) {
    throw refusal(ids::cannot_read,
                  "cannot read " + source_name(path) + ": " + std::strerror(error));
  }
  return text;
}

series_input read_series_input(const std::string& path, const column_choice& choice) {
  return parse_series_text(file_text(path), source_name(path), choice);
}

regressor_table read_regressor_table(const std::string& path) {
  return parse_regressor_text(file_text(path), source_name(path));
}

}  // namespace svmh
