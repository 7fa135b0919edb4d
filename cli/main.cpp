// svmh: the sampler as a command-line tool.

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "draws_output.h"
#include "input_check.h"
#include "options.h"
#include "sampler.h"
#include "series_input.h"

namespace {

constexpr int exit_run_failed = 1;
constexpr int exit_bad_input = 2;

int report(int status, const std::string& message) {
  std::fprintf(stderr, "svmh: %s\n", message.c_str());
  return status;
}

void show_progress(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void write_results(const cli_options& o, const sampler_result& result) {
  const std::string params = draws_csv("phi,mu,sigma", result.param_draws);
  if (o.params_out.empty()) {
    write_stream(stdout, params, "standard output");
  } else {
    write_file_whole(o.params_out, params);
  }
  if (!o.paths_out.empty()) {
    write_file_whole(o.paths_out,
                     draws_csv(path_header(result.path_draws.n_cols), result.path_draws));
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli_options o;
  arma::vec y;
  try {
    o = parse_options(argc, argv);
    if (o.help) {
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    }
    y = read_series_file(o.series_path);
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  }
  if (const auto problem = check_run_inputs(y, o.settings, o.controls)) {
    return report(exit_bad_input, problem->message);
  }

  auto show = [quiet = o.quiet](const char* text) {
    if (!quiet) {
      show_progress(text);
    }
  };
  sampler_result result;
  try {
    result = run_sampler(y, o.settings, o.controls, text_sink_to(show));
  } catch (const std::exception& e) {
    return report(exit_run_failed, std::string("run failed: ") + e.what());
  }
  try {
    write_results(o, result);
  } catch (const std::exception& e) {
    return report(exit_run_failed, e.what());
  }
  return 0;
}
