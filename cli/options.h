#ifndef SVMH_CLI_OPTIONS_H
#define SVMH_CLI_OPTIONS_H

#include <string>

#include "draws_output.h"
#include "sampler.h"

// What the command line asks for.
struct cli_options {
  std::string series_path;  // "-" reads standard input
  sampler_settings settings;
  run_controls controls;
  std::string params_out;  // empty: standard output
  std::string paths_out;   // empty: not written
  draws_format format = draws_format::csv;
  bool quiet = false;
  bool returns = false;  // SERIES holds returns, turned into log squares
  bool summary = false;  // print the summary table after the run
  bool help = false;
};

// Priors for daily returns in percent and a run of moderate length.
cli_options default_options();

// Parses argv; throws std::invalid_argument with a one-line reason on bad input.
cli_options parse_options(int argc, const char* const* argv);

// The text of --help, with the defaults.
std::string usage_text();

// Parses all of `text` as a double; throws std::invalid_argument naming `what`.
double parse_double(const std::string& text, const std::string& what);

#endif
