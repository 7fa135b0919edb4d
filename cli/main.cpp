// svmh: the sampler as a command-line tool.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "draws_output.h"
#include "draws_summary.h"
#include "frozen_points.h"
#include "input_check.h"
#include "memory_check.h"
#include "message_text.h"
#include "options.h"
#include "output_files.h"
#include "returns.h"
#include "sampler.h"
#include "series_input.h"

namespace {

constexpr int exit_run_failed = 1;
constexpr int exit_bad_input = 2;

// The formatter's buffers and the output buffer, besides the stored draws.
constexpr double writing_bytes = 80e6;

int report(int status, const std::string& message) {
  std::fprintf(stderr, "svmh: %s\n", printable_text(message).c_str());
  return status;
}

void warn(const std::string& message) {
  std::fprintf(stderr, "svmh: warning: %s\n", printable_text(message).c_str());
}

void show_progress(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// The outputs, opened before the run so that an unwritable path ends the call
// before any work is done. The parameter draws go to standard output unless
// --params-out names a file; the paths are written only when asked for.
struct outputs {
  pending_file params;
  pending_file paths;
  bool have_paths = false;
};

void open_outputs(const cli_options& o, outputs& out) {
  out.params = open_pending_file(o.params_out.empty() ? "-" : o.params_out);
  if (!o.paths_out.empty()) {
    out.paths = open_pending_file(o.paths_out);
    out.have_paths = true;
  }
}

void discard_outputs(outputs& out) {
  discard_pending_file(out.params);
  discard_pending_file(out.paths);
}

// How the paths reach their file: streamed as they are made, so that the tool
// holds none of them; or, for the binary layout (column after column) into a
// pipe or device, which cannot be written at offsets, held and written at the
// end.
bool streams_paths(const cli_options& o, const outputs& out) {
  return out.have_paths &&
         (o.format == draws_format::csv || out.paths.kind == output_kind::replaced);
}

// Every file is complete before any is renamed onto its name, and all are
// renamed at once, so that a failure leaves none of them looking like a
// finished result.
void finish_results(const cli_options& o, const arma::mat& param_draws, const arma::mat& held_paths,
                    path_stream* streamed, outputs& out) {
  if (streamed != nullptr) {
    write_pending_file(out.paths, [&](int) { return finish_path_stream(*streamed); });
  } else if (out.have_paths) {
    const std::string header = path_header(held_paths.n_cols);
    write_pending_file(out.paths,
                       [&](int fd) { return write_draws(fd, o.format, header, held_paths); });
  }
  write_pending_file(
      out.params, [&](int fd) { return write_draws(fd, o.format, "phi,mu,sigma", param_draws); });
  std::vector<pending_file*> files = {&out.params};
  if (out.have_paths) {
    files.push_back(&out.paths);
  }
  publish_pending_files(files);
}

// The summary goes to standard output unless draws go there.
void print_summary(const cli_options& o, const arma::mat& param_draws, const arma::mat& vol_columns,
                   const std::vector<arma::uword>& times) {
  const bool draws_on_stdout = o.params_out.empty() || o.params_out == "-" || o.paths_out == "-";
  std::FILE* to = draws_on_stdout ? stderr : stdout;
  const std::string text =
      param_draws.n_rows == 0
          ? "no draws were stored (n_keep = 0), so there is nothing to summarise\n"
          : summary_table(summarize_draws(param_draws, vol_columns, times));
  if (std::fputs(text.c_str(), to) < 0 || std::fflush(to) != 0) {
    throw std::runtime_error(std::string("cannot write the summary to ") +
                             (to == stdout ? "standard output" : "standard error") + ": " +
                             std::strerror(errno));
  }
}

std::optional<std::string> check_outputs_apart(const cli_options& o) {
  std::vector<std::string> paths = {o.params_out.empty() ? "-" : o.params_out};
  std::vector<std::string> names = {o.params_out.empty() ? "the parameter draws (standard output)"
                                                         : "--params-out"};
  if (!o.paths_out.empty()) {
    paths.push_back(o.paths_out);
    names.push_back("--paths-out");
  }
  return same_file_problem(paths, names, o.series_path);
}

int run_tool(const cli_options& o, const arma::vec& y, outputs& out) {
  auto show = [quiet = o.quiet](const char* text) {
    if (!quiet) {
      show_progress(text);
    }
  };
  install_output_signal_handlers();
  open_outputs(o, out);
  const int32_t n_keep = compute_n_keep(o.controls);
  const auto rows = static_cast<arma::uword>(n_keep);
  const arma::uword T = y.n_elem;
  const bool stream = streams_paths(o, out);
  const bool hold = out.have_paths && !stream;
  const std::vector<arma::uword> times = o.summary ? summary_times(T) : std::vector<arma::uword>{};
  // What is held: the parameters, the summary's columns of h, and the paths
  // only where they cannot be streamed.
  const double summary_bytes = 8.0 * n_keep * static_cast<double>(times.size());
  if (const auto problem =
          check_memory_for_run(n_keep, series_length(y), hold, 1, writing_bytes + summary_bytes)) {
    discard_outputs(out);
    return report(exit_run_failed, "run refused: " + problem->message);
  }

  arma::mat param_draws(rows, 3, arma::fill::zeros);
  arma::mat held_paths(hold ? rows : 0, T, arma::fill::zeros);
  arma::mat vol_columns(rows, times.size(), arma::fill::zeros);
  frozen_tracker frozen;
  const bool track = out.have_paths || o.summary;
  path_stream streamed;
  if (stream) {
    streamed = start_path_stream(out.paths.fd, o.format, path_header(T), rows, T);
  }
  auto take = [&](arma::uword row, const model_state& state) {
    param_draws(row, 0) = state.phi;
    param_draws(row, 1) = state.mu;
    param_draws(row, 2) = state.sigma;
    if (stream && add_path(streamed, state.h) != 0) {
      throw std::runtime_error("cannot write " + out.paths.path + ": " +
                               std::strerror(streamed.error));
    }
    if (hold) {
      held_paths.row(row) = state.h.t();
    }
    for (std::size_t j = 0; j < times.size(); ++j) {
      vol_columns(row, j) = state.h(times[j]);
    }
    if (track) {
      observe_path(frozen, state.h);
    }
  };
  run_health health;
  try {
    health = run_sampler_streamed(y, o.settings, o.controls, text_sink_to(show), {},
                                  draw_consumer_to(take), o.kernel);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    discard_outputs(out);
    const std::string what = e.what();
    // A write that failed while streaming is the file's failure, not the run's.
    return report(exit_run_failed,
                  what.compare(0, 13, "cannot write ") == 0 ? what : "run failed: " + what);
  }
  finish_results(o, param_draws, held_paths, stream ? &streamed : nullptr, out);
  if (o.summary) {
    print_summary(o, param_draws, vol_columns, times);
  }
  if (health.first_non_finite_iteration > 0) {
    warn(non_finite_draws_warning(health));
  }
  if (track) {
    const std::string message = frozen_points_warning(frozen_points(frozen), T);
    if (!message.empty()) {
      warn(message);
    }
  }
  return 0;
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
    // The defaults drawn from the series need a series that passes the check.
    if (const auto problem = check_run_inputs(y, o.settings, o.controls)) {
      return report(exit_bad_input, problem->message);
    }
    set_defaults_from_series(o, y);
    if (const auto problem = check_run_inputs(y, o.settings, o.controls)) {
      return report(exit_bad_input, problem->message);
    }
    if (const auto problem = check_outputs_apart(o)) {
      return report(exit_bad_input, *problem);
    }
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  } catch (const std::bad_alloc&) {
    return report(exit_run_failed, "out of memory while reading the input");
  }

  outputs out;
  try {
    return run_tool(o, y, out);
  } catch (const std::bad_alloc&) {
    discard_outputs(out);
    return report(
        exit_run_failed,
        "out of memory (store fewer draws: a larger --thin or --burn, or no --paths-out)");
  } catch (const std::exception& e) {
    discard_outputs(out);
    return report(exit_run_failed, e.what());
  }
}
