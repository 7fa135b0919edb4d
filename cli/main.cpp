// svmh: the sampler as a command-line tool.

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "draws_output.h"
#include "draws_summary.h"
#include "frozen_points.h"
#include "input_check.h"
#include "options.h"
#include "output_files.h"
#include "returns.h"
#include "sampler.h"
#include "series_input.h"

#include <unistd.h>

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

// The output files, opened before the run so that an unwritable path ends
// the call before any work is done.
struct outputs {
  pending_file params;  // unused when the draws go to standard output
  pending_file paths;
};

void open_outputs(const cli_options& o, outputs& out) {
  if (!o.params_out.empty()) {
    out.params = open_pending_file(o.params_out);
  }
  if (!o.paths_out.empty()) {
    out.paths = open_pending_file(o.paths_out);
  }
}

void discard_outputs(outputs& out) {
  discard_pending_file(out.params);
  discard_pending_file(out.paths);
}

// Every file is written whole before any is renamed onto its name, so that a
// failure leaves none of them looking like a finished result.
void write_results(const cli_options& o, const arma::mat& param_draws, const arma::mat& path_draws,
                   outputs& out) {
  const std::string param_header = "phi,mu,sigma";
  if (!o.paths_out.empty()) {
    const std::string header = path_header(path_draws.n_cols);
    write_pending_file(out.paths,
                       [&](int fd) { return write_draws(fd, o.format, header, path_draws); });
  }
  if (o.params_out.empty()) {
    if (const int error = write_draws(STDOUT_FILENO, o.format, param_header, param_draws)) {
      throw std::runtime_error(std::string("cannot write standard output: ") +
                               std::strerror(error));
    }
  } else {
    write_pending_file(
        out.params, [&](int fd) { return write_draws(fd, o.format, param_header, param_draws); });
    publish_pending_file(out.params);
  }
  if (!o.paths_out.empty()) {
    publish_pending_file(out.paths);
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
    if (o.returns) {
      y = log_squared_returns(y);
    }
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  }
  // The defaults drawn from the series need a series that passes the check.
  if (const auto problem = check_run_inputs(y, o.settings, o.controls)) {
    return report(exit_bad_input, problem->message);
  }
  set_defaults_from_series(o, y);
  if (const auto problem = check_run_inputs(y, o.settings, o.controls)) {
    return report(exit_bad_input, problem->message);
  }

  install_output_signal_handlers();
  outputs out;
  try {
    open_outputs(o, out);
  } catch (const std::exception& e) {
    discard_outputs(out);
    return report(exit_run_failed, e.what());
  }

  auto show = [quiet = o.quiet](const char* text) {
    if (!quiet) {
      show_progress(text);
    }
  };
  // The paths are stored only when they are written.
  const auto n_keep = static_cast<arma::uword>(compute_n_keep(o.controls));
  arma::mat param_draws(n_keep, 3, arma::fill::zeros);
  arma::mat path_draws;
  const bool store_paths = !o.paths_out.empty() || o.summary;
  try {
    if (store_paths) {
      path_draws.zeros(n_keep, y.n_elem);
    }
    run_sampler_into(y, o.settings, o.controls, text_sink_to(show), {}, param_draws,
                     store_paths ? &path_draws : nullptr);
  } catch (const std::bad_alloc&) {
    discard_outputs(out);
    return report(exit_run_failed,
                  "run failed: out of memory for the stored draws (store fewer: a larger --thin "
                  "or --burn)");
  } catch (const std::exception& e) {
    discard_outputs(out);
    return report(exit_run_failed, std::string("run failed: ") + e.what());
  }
  try {
    write_results(o, param_draws, path_draws, out);
  } catch (const std::exception& e) {
    discard_outputs(out);
    return report(exit_run_failed, e.what());
  }
  if (o.summary) {
    const std::string table = summary_table(summarize_draws(param_draws, &path_draws));
    std::fputs(table.c_str(), o.params_out.empty() ? stderr : stdout);
  }
  if (store_paths) {
    const std::string frozen = frozen_points_warning(frozen_points(path_draws), y.n_elem);
    if (!frozen.empty()) {
      std::fprintf(stderr, "svmh: warning: %s\n", frozen.c_str());
    }
  }
  return 0;
}
