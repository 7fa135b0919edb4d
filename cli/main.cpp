// svmh: the sampler as a command-line tool.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include <svmh/chain_runs.h>
#include <svmh/draws_output.h>
#include <svmh/draws_summary.h>
#include <svmh/forecast.h>
#include <svmh/frozen_points.h>
#include <svmh/input_check.h>
#include <svmh/memory_check.h>
#include <svmh/message_text.h>
#include <svmh/output_files.h>
#include <svmh/path_stream.h>
#include <svmh/result_tables.h>
#include <svmh/sampler.h>
#include <svmh/table_input.h>
#include "options.h"
#include "run_series.h"

using namespace svmh;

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

// One chain's share of the run: its seed, the draws it holds and, when paths
// are written, its own file of them.
struct chain_run {
  int32_t seed = 0;
  arma::mat params;       // n_keep x 3
  arma::mat held_paths;   // n_keep x T where held, else empty
  arma::mat vol_columns;  // the summary's columns of h
  arma::vec last_h;       // h_T of each stored draw, for the forecast
  frozen_tracker frozen;
  pending_file paths_file;
  path_stream streamed;
  run_health health;
  std::string failure;  // why the run failed; empty if it did not
  bool out_of_memory = false;
};

// The outputs, opened before the run so that an unwritable path ends the call
// before any work is done. The parameter draws go to standard output unless
// --params-out names a file; the rest are written only when asked for.
struct outputs {
  pending_file params;
  pending_file predict, predict_draws, vol;
  bool have_paths = false;
};

// The file of chain i's paths: h.csv gives h.chain1.csv, h gives h.chain1.
std::string chain_paths_name(const std::string& path, int i) {
  const auto slash = path.find_last_of('/');
  const auto base = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = path.find_last_of('.');
  const std::string tag = ".chain" + std::to_string(i);
  if (dot == std::string::npos || dot <= base) {
    return path + tag;
  }
  return path.substr(0, dot) + tag + path.substr(dot);
}

std::vector<std::string> paths_names(const cli_options& o) {
  std::vector<std::string> names;
  if (o.paths_out.empty()) {
    return names;
  }
  if (o.chains == 1) {
    return {o.paths_out};
  }
  for (int i = 1; i <= o.chains; ++i) {
    names.push_back(chain_paths_name(o.paths_out, i));
  }
  return names;
}

void open_outputs(const cli_options& o, outputs& out, std::vector<chain_run>& chains) {
  out.params = open_pending_file(o.params_out.empty() ? "-" : o.params_out);
  if (!o.paths_out.empty()) {
    refuse_a_folder(o.paths_out);  // before its name gives the chains' names
  }
  const std::vector<std::string> names = paths_names(o);
  out.have_paths = !names.empty();
  for (std::size_t i = 0; i < names.size(); ++i) {
    chains[i].paths_file = open_pending_file(names[i]);
  }
  if (!o.predict_out.empty()) {
    out.predict = open_pending_file(o.predict_out);
  }
  if (!o.predict_draws_out.empty()) {
    out.predict_draws = open_pending_file(o.predict_draws_out);
  }
  if (!o.vol_out.empty()) {
    out.vol = open_pending_file(o.vol_out);
  }
}

void discard_outputs(outputs& out, std::vector<chain_run>& chains) {
  discard_pending_file(out.params);
  for (chain_run& c : chains) {
    discard_pending_file(c.paths_file);
  }
  discard_pending_file(out.predict);
  discard_pending_file(out.predict_draws);
  discard_pending_file(out.vol);
}

// How the paths reach their file: streamed as they are made, so that the tool
// holds none of them; or, for the binary layout (column after column) into a
// pipe or device, which cannot be written at offsets, held and written at the
// end.
bool streams_paths(const cli_options& o, const std::vector<chain_run>& chains, bool have_paths) {
  return have_paths &&
         (o.format == draws_format::csv || chains[0].paths_file.kind == output_kind::replaced);
}

// The parameter draws of every chain, chain after chain, with the chain's
// number first when there are several.
arma::mat all_params(const std::vector<chain_run>& chains) {
  if (chains.size() == 1) {
    return chains[0].params;
  }
  const arma::uword rows = chains[0].params.n_rows;
  arma::mat all(rows * chains.size(), 4, arma::fill::zeros);
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const arma::uword first = rows * i;
    if (rows > 0) {
      all.submat(first, 0, first + rows - 1, 0).fill(static_cast<double>(i + 1));
      all.submat(first, 1, first + rows - 1, 3) = chains[i].params;
    }
  }
  return all;
}

void write_text_file(pending_file& file, const std::string& text) {
  write_pending_file(file, [&](int fd) { return write_text(fd, text); });
}

// Every file is complete before any is renamed onto its name, and all are
// renamed at once, so that a failure leaves none of them looking like a
// finished result.
void finish_results(const cli_options& o, std::vector<chain_run>& chains, bool stream,
                    const std::string& forecast_table, const arma::mat* forecast_h,
                    const std::string& vol_table, outputs& out) {
  std::vector<pending_file*> files;
  for (chain_run& c : chains) {
    if (!out.have_paths) {
      break;
    }
    if (stream) {
      write_pending_file(c.paths_file, [&](int) { return finish_path_stream(c.streamed); });
    } else {
      const std::string header = path_header(c.held_paths.n_cols);
      write_pending_file(c.paths_file,
                         [&](int fd) { return write_draws(fd, o.format, header, c.held_paths); });
    }
    files.push_back(&c.paths_file);
  }
  const arma::mat params = all_params(chains);
  const std::string header = chains.size() == 1 ? "phi,mu,sigma" : "chain,phi,mu,sigma";
  write_pending_file(out.params, [&](int fd) { return write_draws(fd, o.format, header, params); });
  files.push_back(&out.params);
  if (!o.predict_out.empty()) {
    write_text_file(out.predict, forecast_table);
    files.push_back(&out.predict);
  }
  if (!o.predict_draws_out.empty()) {
    const std::string h_header = forecast_header(forecast_h->n_cols);
    write_pending_file(out.predict_draws, [&](int fd) {
      return write_draws(fd, draws_format::csv, h_header, *forecast_h);
    });
    files.push_back(&out.predict_draws);
  }
  if (!o.vol_out.empty()) {
    write_text_file(out.vol, vol_table);
    files.push_back(&out.vol);
  }
  publish_pending_files(files);
}

// The summary (and a forecast table without a file of its own) goes to
// standard output unless draws go there.
void print_report(const cli_options& o, const std::string& text) {
  const bool draws_on_stdout = o.params_out.empty() || o.params_out == "-" || o.paths_out == "-";
  std::FILE* to = draws_on_stdout ? stderr : stdout;
  if (std::fputs(text.c_str(), to) < 0 || std::fflush(to) != 0) {
    throw std::runtime_error(std::string("cannot write the summary to ") +
                             (to == stdout ? "standard output" : "standard error") + ": " +
                             std::strerror(errno));
  }
}

std::string summary_text(const std::vector<chain_run>& chains,
                         const std::vector<arma::uword>& times) {
  if (chains[0].params.n_rows == 0) {
    return "no draws were stored (n_keep = 0), so there is nothing to summarise\n";
  }
  std::vector<arma::mat> params, columns;
  for (const chain_run& c : chains) {
    params.push_back(c.params);
    columns.push_back(c.vol_columns);
  }
  return summary_table(summarize_chain_draws(params, columns, times));
}

std::optional<std::string> check_outputs_apart(const cli_options& o) {
  std::vector<std::string> paths = {o.params_out.empty() ? "-" : o.params_out};
  std::vector<std::string> names = {o.params_out.empty() ? "the parameter draws (standard output)"
                                                         : "--params-out"};
  for (const std::string& p : paths_names(o)) {
    paths.push_back(p);
    names.push_back("--paths-out");
  }
  const std::pair<const std::string*, const char*> others[] = {
      {&o.predict_out, "--predict-out"},
      {&o.predict_draws_out, "--predict-draws"},
      {&o.vol_out, "--vol-out"}};
  for (const auto& [path, name] : others) {
    if (!path->empty()) {
      paths.push_back(*path);
      names.push_back(name);
    }
  }
  return same_file_problem(paths, names, o.series_path);
}

// What a chain's failure tells the user: a write that failed while streaming
// is the file's failure, not the run's.
void keep_failure(const std::exception_ptr& failure, chain_run& c) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    c.out_of_memory = true;
  } catch (const std::exception& e) {
    const std::string what = e.what();
    c.failure = what.compare(0, 13, "cannot write ") == 0 ? what : "run failed: " + what;
  }
}

// Runs the chains side by side, chain 1's ruler standing for all (they run
// at about the same pace). A chain's failure stops the others and is kept for
// the caller; the stops it causes are not failures of their own.
void run_chains(const cli_options& o, const arma::vec& y, const std::vector<arma::uword>& times,
                bool stream, bool hold, bool track, text_sink sink,
                std::vector<chain_run>& chains) {
  // Each chain's stored draw, as it is made.
  auto take_for = [&](chain_run& c) {
    return [&c, &times, stream, hold, track](arma::uword row, const model_state& state) {
      c.params(row, 0) = state.phi;
      c.params(row, 1) = state.mu;
      c.params(row, 2) = state.sigma;
      if (stream && add_path(c.streamed, state.h) != 0) {
        throw std::runtime_error("cannot write " + c.paths_file.path + ": " +
                                 std::strerror(c.streamed.error));
      }
      if (hold) {
        c.held_paths.row(row) = state.h.t();
      }
      for (std::size_t j = 0; j < times.size(); ++j) {
        c.vol_columns(row, j) = state.h(times[j]);
      }
      if (c.last_h.n_elem > 0) {
        c.last_h(row) = state.h(state.h.n_elem - 1);
      }
      if (track) {
        observe_path(c.frozen, state.h);
      }
    };
  };
  using take_type = decltype(take_for(chains[0]));
  std::vector<take_type> takes;
  takes.reserve(chains.size());
  std::vector<chain_task> tasks;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    takes.push_back(take_for(chains[i]));
    tasks.push_back({chains[i].seed, i == 0 ? sink : text_sink{}, draw_consumer_to(takes[i])});
  }
  const std::vector<chain_outcome> outcomes =
      svmh::run_chains(y, o.settings, o.controls, o.kernel, tasks, o.chains);
  const std::exception_ptr failure = first_failure(outcomes);
  for (std::size_t i = 0; i < chains.size(); ++i) {
    chains[i].health = outcomes[i].health;
    if (outcomes[i].failure == failure && failure) {
      keep_failure(failure, chains[i]);
    }
  }
}

// A state that stopped being finite, chain by chain (named when there are
// several); points that never moved in some chain, once for all.
void warn_about_chains(const std::vector<chain_run>& chains, bool track,
                       const std::vector<std::string>& dates, arma::uword T) {
  std::vector<char> frozen(T, 0);
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const std::string prefix = chains.size() == 1 ? "" : "chain " + std::to_string(i + 1) + ": ";
    if (chains[i].health.first_non_finite_iteration > 0) {
      warn(prefix + non_finite_draws_warning(chains[i].health));
    }
    if (track) {
      for (const arma::uword t : frozen_points(chains[i].frozen)) {
        frozen[t - 1] = 1;
      }
    }
  }
  std::vector<arma::uword> times;
  for (arma::uword t = 0; t < T; ++t) {
    if (frozen[t]) {
      times.push_back(t + 1);
    }
  }
  const std::string message = frozen_points_warning(times, T, dates, front_end::tool);
  if (!message.empty()) {
    warn(message);
  }
}

forecast_draws forecast_from(const cli_options& o, const std::vector<chain_run>& chains) {
  arma::mat params(0, 3);
  arma::vec last;
  for (const chain_run& c : chains) {
    params = arma::join_cols(params, c.params);
    last = arma::join_cols(last, c.last_h);
  }
  return draw_forecasts(params, last, o.horizon, o.settings.k, o.predict_seed);
}

int run_tool(const cli_options& o, const series_input& input, const arma::vec& y) {
  auto show = [quiet = o.quiet](const char* text) {
    if (!quiet) {
      show_progress(text);
    }
  };
  install_output_signal_handlers();
  std::vector<chain_run> chains(static_cast<std::size_t>(o.chains));
  outputs out;
  try {
    open_outputs(o, out, chains);
    const int32_t n_keep = compute_n_keep(o.controls);
    const auto rows = static_cast<arma::uword>(n_keep);
    const arma::uword T = y.n_elem;
    const bool stream = streams_paths(o, chains, out.have_paths);
    const bool hold = (out.have_paths && !stream) || !o.vol_out.empty();
    const std::vector<arma::uword> times =
        o.summary ? summary_times(T) : std::vector<arma::uword>{};
    // What is held: the parameters, the summary's columns of h, the last
    // point of each path for a forecast and the forecast, and the paths only
    // where they cannot be streamed or their quantiles are asked for.
    const double n_all = static_cast<double>(n_keep) * o.chains;
    const double held_bytes =
        8.0 * n_all * (static_cast<double>(times.size()) + 1 + 2.0 * o.horizon) +
        (hold ? 8.0 * n_all : 0);
    // Every chain that writes paths has a writer of its own.
    const double writers = out.have_paths ? o.chains : 1;
    if (const auto problem = check_memory_for_run(n_keep, series_length(y), hold, o.chains,
                                                  writing_bytes * writers + held_bytes)) {
      discard_outputs(out, chains);
      return report(exit_run_failed, "run refused: " + problem->message);
    }
    const bool track = out.have_paths || o.summary;
    for (int i = 0; i < o.chains; ++i) {
      chain_run& c = chains[static_cast<std::size_t>(i)];
      c.seed = o.controls.seed + i;
      c.params.zeros(rows, 3);
      c.held_paths.zeros(hold ? rows : 0, T);
      c.vol_columns.zeros(rows, times.size());
      c.last_h.zeros(o.horizon > 0 ? rows : 0);
      if (stream) {
        c.streamed = start_path_stream(c.paths_file.fd, o.format, path_header(T), rows, T);
      }
    }
    if (o.chains > 1 && !o.quiet) {
      show_progress(
          ("svmh: " + std::to_string(o.chains) + " chains in threads; the ruler follows chain 1\n")
              .c_str());
    }
    run_chains(o, y, times, stream, hold, track, text_sink_to(show), chains);
    for (std::size_t i = 0; i < chains.size(); ++i) {
      if (chains[i].out_of_memory) {
        throw std::bad_alloc();
      }
      if (!chains[i].failure.empty()) {
        discard_outputs(out, chains);
        const std::string prefix =
            chains.size() == 1 ? "" : "chain " + std::to_string(i + 1) + ": ";
        return report(exit_run_failed, prefix + chains[i].failure);
      }
    }
    forecast_draws forecast;
    std::string forecast_table;
    if (o.horizon > 0) {
      forecast = forecast_from(o, chains);
      forecast_table = forecast_table_csv(forecast, o.annualize);
    }
    std::string vol_table;
    if (!o.vol_out.empty()) {
      std::vector<const arma::mat*> paths;
      for (const chain_run& c : chains) {
        paths.push_back(&c.held_paths);
      }
      vol_table = volatility_table_csv(paths, input.dates, o.annualize);
    }
    finish_results(o, chains, stream, forecast_table, &forecast.h, vol_table, out);
    if (o.summary) {
      print_report(o, summary_text(chains, times));
    }
    if (o.horizon > 0 && o.predict_out.empty()) {
      print_report(o, "forecast of the volatility" +
                          std::string(o.annualize != 1 ? " (annualised)" : "") + ":\n" +
                          forecast_table);
    }
    warn_about_chains(chains, track, input.dates, T);
    return 0;
  } catch (...) {
    discard_outputs(out, chains);
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli_options o;
  series_input input;
  arma::vec y;
  try {
    o = parse_options(argc, argv);
    if (o.help) {
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    }
    if (o.version) {
      std::puts("svmh " SVMH_VERSION);
      return 0;
    }
    const run_series series = read_series_for_run(o);
    input = series.input;
    y = series.y;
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

  try {
    return run_tool(o, input, y);
  } catch (const std::bad_alloc&) {
    return report(
        exit_run_failed,
        "out of memory (store fewer draws: a larger --thin or --burn, or no --paths-out)");
  } catch (const std::exception& e) {
    return report(exit_run_failed, e.what());
  }
}
