// svmh: the sampler as a command-line tool.

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/draws_output.h>
#include <svmh/draws_summary.h>
#include <svmh/forecast.h>
#include <svmh/frozen_points.h>
#include <svmh/input_check.h>
#include <svmh/message_text.h>
#include <svmh/output_files.h>
#include <svmh/path_stream.h>
#include <svmh/result_tables.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/rolling.h>
#include <svmh/sampler.h>
#include <svmh/score_comparison.h>
#include <svmh/settings_table.h>
#include <svmh/table_input.h>
#include <svmh/task_threads.h>
#include "options.h"
#include "run_series.h"

using namespace svmh;

namespace {

constexpr int exit_run_failed = 1;
constexpr int exit_bad_input = 2;

// A writer's formatting buffers and output buffer.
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
// --params-out names a file; the rest are written only when asked for.
struct outputs {
  pending_file params;
  std::vector<pending_file> paths;  // one a chain, when the paths are written
  pending_file predict, predict_draws, vol;
};

void open_outputs(const cli_options& o, outputs& out) {
  out.params = open_pending_file(o.params_out.empty() ? "-" : o.params_out);
  if (!o.paths_out.empty()) {
    refuse_a_folder(o.paths_out);  // before its name gives the chains' names
  }
  for (const std::string& name : chain_paths_names(o.paths_out, o.chains)) {
    out.paths.push_back(open_pending_file(name));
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

void discard_outputs(outputs& out) {
  discard_pending_file(out.params);
  for (pending_file& f : out.paths) {
    discard_pending_file(f);
  }
  discard_pending_file(out.predict);
  discard_pending_file(out.predict_draws);
  discard_pending_file(out.vol);
}

// What each chain keeps: its paths held where their quantiles are asked for
// (a file of paths is streamed as they are made, in either format and into
// any kind of file, both being written from start to end, so that the tool
// holds none of them for it), the summary's columns, the last points for a
// forecast, and the points that never moved whenever paths are stored or
// summarised.
chain_outputs_plan plan_of(const cli_options& o, const outputs& out, arma::uword T) {
  chain_outputs_plan plan;
  plan.seeds = chain_seeds(o.controls.seed, o.chains);
  plan.threads = o.chains;
  plan.hold_paths = !o.vol_out.empty();
  for (const pending_file& f : out.paths) {
    plan.path_files.push_back({f.fd, f.path});
  }
  plan.path_format = o.format;
  plan.columns = o.summary ? summary_times(T) : std::vector<arma::uword>{};
  plan.horizon = o.horizon;
  plan.track_frozen = !out.paths.empty() || o.summary;
  return plan;
}

// The formatter's buffers and the output buffer of each writer (one a chain
// that writes paths, else the one of the parameters), and for a volatility
// table all chains' draws of one h_t at a time.
double writing_bytes_of(const cli_options& o, const outputs& out, int32_t n_keep) {
  const double writers = out.paths.empty() ? 1 : o.chains;
  const double table_column = o.vol_out.empty() ? 0 : 8.0 * n_keep * o.chains;
  return writing_bytes * writers + table_column;
}

void write_text_file(pending_file& file, const std::string& text) {
  write_pending_file(file, [&](int fd) { return write_text(fd, text); });
}

// Every file is complete before any is renamed onto its name, and all are
// renamed at once, so that a failure leaves none of them looking like a
// finished result.
void finish_results(const cli_options& o, std::vector<chain_draws>& chains,
                    const std::vector<std::string>& names, const std::string& forecast_table,
                    const arma::mat& forecast_h, const std::string& vol_table, outputs& out) {
  std::vector<pending_file*> files;
  for (std::size_t i = 0; i < out.paths.size(); ++i) {
    write_pending_file(out.paths[i], [&](int) { return finish_path_stream(chains[i].streamed); });
    files.push_back(&out.paths[i]);
  }
  const arma::mat params = joined_params(chains);
  const std::string header = joined_params_header(chains.size(), names);
  write_pending_file(out.params, [&](int fd) { return write_draws(fd, o.format, header, params); });
  files.push_back(&out.params);
  if (!o.predict_out.empty()) {
    write_text_file(out.predict, forecast_table);
    files.push_back(&out.predict);
  }
  if (!o.predict_draws_out.empty()) {
    const std::string h_header = forecast_header(forecast_h.n_cols);
    write_pending_file(out.predict_draws, [&](int fd) {
      return write_draws(fd, draws_format::csv, h_header, forecast_h);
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

std::string summary_text(const std::vector<chain_draws>& chains,
                         const std::vector<arma::uword>& times,
                         const std::vector<std::string>& names,
                         const std::optional<returns_design>& design) {
  if (chains[0].params.n_rows == 0) {
    return "no draws were stored (n_keep = 0), so there is nothing to summarise\n";
  }
  std::string text = summary_table(summarize_chains(chains, times, names));
  if (design && !design->beta_terms.empty()) {
    text += "the mean x_t' beta:";
    for (std::size_t j = 0; j < design->beta_terms.size(); ++j) {
      text += (j == 0 ? " beta_" : ", beta_") + std::to_string(j) + " " +
              printable_text(design->beta_terms[j]);
    }
    text += "\n";
  }
  return text;
}

std::optional<std::string> check_outputs_apart(const cli_options& o) {
  std::vector<named_file> outputs = {o.params_out.empty()
                                         ? named_file{"-", "the parameter draws (standard output)"}
                                         : named_file{o.params_out, "--params-out"}};
  for (const std::string& p : chain_paths_names(o.paths_out, o.chains)) {
    outputs.push_back({p, "--paths-out"});
  }
  const std::pair<const std::string*, const char*> others[] = {
      {&o.predict_out, "--predict-out"},
      {&o.predict_draws_out, "--predict-draws"},
      {&o.vol_out, "--vol-out"},
      {&o.roll_out, "--roll-out"}};
  for (const auto& [path, name] : others) {
    if (!path->empty()) {
      outputs.push_back({*path, name});
    }
  }
  std::vector<named_file> inputs = {{o.series_path, "the input series"}};
  if (!o.regressors_path.empty()) {
    inputs.push_back({o.regressors_path, "the regressors' table (--regressors)"});
  }
  return same_file_problem(outputs, inputs);
}

// What a chain's failure tells the user: a write that failed while streaming
// is the file's failure, not the run's. Running out of memory is thrown on.
std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    const std::string what = e.what();
    return what.compare(0, 13, "cannot write ") == 0 ? what : "run failed: " + what;
  }
}

std::string chain_prefix(std::size_t chains, std::size_t i) {
  return chains == 1 ? "" : "chain " + std::to_string(i + 1) + ": ";
}

// A state that stopped being finite, chain by chain (named when there are
// several); points that never moved in some chain, once for all.
void warn_about_chains(const std::vector<chain_draws>& chains, bool track,
                       const std::vector<std::string>& dates, arma::uword T) {
  for (std::size_t i = 0; i < chains.size(); ++i) {
    if (chains[i].health.first_non_finite_iteration > 0) {
      warn(chain_prefix(chains.size(), i) + non_finite_draws_warning(chains[i].health));
    }
  }
  if (!track) {
    return;
  }
  const std::string message =
      frozen_points_warning(frozen_points_of_chains(chains), T, dates, front_end::tool);
  if (!message.empty()) {
    warn(message);
  }
}

// The parameters' names, the draws' columns: phi, mu, sigma and a model on
// the returns' own.
std::vector<std::string> parameter_names(const std::optional<returns_design>& design) {
  return design ? returns_parameter_names(design->model)
                : std::vector<std::string>{"phi", "mu", "sigma"};
}

// `y` is the series the chains run on: y itself, or the returns of a model on them.
int run_tool(const cli_options& o, const series_input& input, const arma::vec& y,
             const std::optional<returns_design>& design) {
  auto show = [quiet = o.quiet](const char* text) {
    if (!quiet) {
      show_progress(text);
    }
  };
  install_output_signal_handlers();
  outputs out;
  try {
    open_outputs(o, out);
    const int32_t n_keep = compute_n_keep(o.controls);
    const arma::uword T = y.n_elem;
    const chain_outputs_plan plan = plan_of(o, out, T);
    if (const auto problem = check_memory_for_chains(plan, n_keep, series_length(y),
                                                     writing_bytes_of(o, out, n_keep))) {
      discard_outputs(out);
      return report(exit_run_failed, "run refused: " + problem->message);
    }
    if (o.chains > 1 && !o.quiet) {
      show_progress(
          ("svmh: " + std::to_string(o.chains) + " chains in threads; the ruler follows chain 1\n")
              .c_str());
    }
    chains_outcome run =
        run_chains_with_outputs(y, o.settings, o.controls, o.kernel, plan, text_sink_to(show), {},
                                design ? &design->model : nullptr);
    const std::vector<std::string> names = parameter_names(design);
    if (run.failure) {
      const std::string message = failure_text(run.failure);
      discard_outputs(out);
      return report(exit_run_failed, chain_prefix(run.chains.size(), run.failed_chain) + message);
    }
    forecast_draws forecast;
    std::string forecast_table;
    if (o.horizon > 0) {
      forecast = design ? forecast_from_chains(run.chains, o.horizon,
                                               forecast_model_of(*design, o.model), o.predict_seed)
                        : forecast_from_chains(run.chains, o.horizon, o.settings.k, o.predict_seed);
      forecast_table = forecast_table_csv(forecast, o.annualize);
    }
    std::string vol_table;
    if (!o.vol_out.empty()) {
      vol_table = volatility_table_csv(held_paths_of(run.chains), input.dates, o.annualize);
    }
    finish_results(o, run.chains, names, forecast_table, forecast.h, vol_table, out);
    if (o.summary) {
      print_report(o, summary_text(run.chains, plan.columns, names, design));
    }
    if (o.horizon > 0 && o.predict_out.empty()) {
      print_report(o, "forecast of the volatility" +
                          std::string(o.annualize != 1 ? " (annualised)" : "") + ":\n" +
                          forecast_table);
    }
    warn_about_chains(run.chains, plan.track_frozen, input.dates, T);
    return 0;
  } catch (...) {
    discard_outputs(out);
    throw;
  }
}

// What a roll fits and scores, from the options and the series as read.
roll_series roll_series_of(const cli_options& o, const series_input& input) {
  return {input.values, !(o.prices || o.returns), input.dates};
}

roll_fit roll_fit_of(const cli_options& o) {
  roll_fit fit;
  fit.settings = o.settings;
  for (int slot = 0; slot < n_settings; ++slot) {
    fit.mu_init_given =
        fit.mu_init_given || (settings_table[slot].from_series && o.slot_given[slot]);
  }
  fit.controls = o.controls;
  fit.kernel = o.kernel;
  fit.chains = o.chains;
  if (o.model.asked) {
    fit.model = o.model;
  }
  return fit;
}

roll_request roll_request_of(const cli_options& o, const std::vector<std::string>& dates) {
  roll_request r;
  r.first_origin = origin_named(o.roll_from, dates, "--roll-from");
  r.last_origin = o.roll_to.empty() ? 0 : origin_named(o.roll_to, dates, "--roll-to");
  r.step = static_cast<arma::uword>(o.roll_step);
  r.window = static_cast<arma::uword>(o.window);
  r.horizon = o.roll_horizon;
  r.share_index = o.share_index;
  r.share_count = o.share_count;
  return r;
}

// The origins done, on a terminal redrawn on one line, elsewhere a line each.
roll_progress roll_progress_shown(bool quiet) {
  if (quiet) {
    return {};
  }
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  return [terminal](std::size_t done, std::size_t total, double seconds) {
    const std::string text = "svmh: " + roll_progress_text(done, total, seconds);
    show_progress(terminal ? ("\r" + text + "\033[K" + (done == total ? "\n" : "")).c_str()
                           : (text + "\n").c_str());
  };
}

// Rolling forecasts: the origins' fits, threads at a time, and their table.
int run_roll_tool(const cli_options& o, const series_input& input) {
  const roll_series s = roll_series_of(o, input);
  const roll_fit fit = roll_fit_of(o);
  roll_request r;
  std::vector<arma::uword> origins;
  try {
    r = roll_request_of(o, input.dates);
    origins = roll_origins(r, s.values.n_elem);
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  }
  install_output_signal_handlers();
  pending_file table = open_pending_file(o.roll_out.empty() ? "-" : o.roll_out);
  try {
    const int threads = o.threads > 0 ? o.threads : static_cast<int>(available_processors());
    if (!o.quiet) {
      show_progress(("svmh: " + std::to_string(origins.size()) + " origins, " +
                     std::to_string(std::min<std::size_t>(threads, origins.size())) +
                     " at a time\n")
                        .c_str());
    }
    const std::vector<origin_result> results =
        run_roll(s, fit, r, threads, roll_progress_shown(o.quiet));
    write_text_file(table, roll_table_csv(results, input.dates));
    publish_pending_files({&table});
    for (const origin_result& result : results) {
      if (result.health.first_non_finite_iteration > 0) {
        warn("origin " + std::to_string(result.origin) + ": " +
             non_finite_draws_warning(result.health));
      }
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    discard_pending_file(table);
    return report(exit_run_failed, e.what());
  } catch (...) {
    discard_pending_file(table);
    throw;
  }
}

}  // namespace

// --compare: the comparison of the rolls' tables on standard output.
int run_compare_tool(const cli_options& o) {
  std::vector<roll_scores> models;
  try {
    for (const std::string& path : o.compare_files) {
      models.push_back(parse_roll_table(file_text(path), path));
    }
    const std::string table = comparison_table_csv(models, o.compare_names);
    if (std::fputs(table.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      return report(
          exit_run_failed,
          std::string("cannot write the comparison to standard output: ") + std::strerror(errno));
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  }
}

// --merge: the shares' tables of one roll as the whole run's table.
int run_merge_tool(const cli_options& o) {
  const std::string out = o.roll_out.empty() ? "-" : o.roll_out;
  std::vector<named_file> parts;
  for (const std::string& p : o.compare_files) {
    parts.push_back({p, "a merged share"});
  }
  if (const auto problem = same_file_problem({{out, "--roll-out"}}, parts)) {
    return report(exit_bad_input, *problem);
  }
  if (out != "-" && names_a_folder(out)) {
    return report(exit_bad_input, "--roll-out " + printable_text(out) +
                                      " names a folder: give the merged table's file");
  }
  std::string merged;
  try {
    std::vector<std::string> texts;
    for (const std::string& p : o.compare_files) {
      texts.push_back(file_text(p));
    }
    merged = merge_roll_tables(texts, o.compare_files);
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  }
  try {
    if (out == "-") {
      if (std::fputs(merged.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return report(exit_run_failed, std::string("cannot write the merged table to standard "
                                                   "output: ") +
                                           std::strerror(errno));
      }
    } else {
      write_whole_file(out, merged);
    }
  } catch (const std::runtime_error& e) {
    return report(exit_run_failed, e.what());
  }
  return 0;
}

int main(int argc, char** argv) {
  cli_options o;
  series_input input;
  arma::vec y;
  std::optional<returns_design> design;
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
    if (o.compare) {
      return run_compare_tool(o);
    }
    if (o.merge) {
      return run_merge_tool(o);
    }
    if (const auto problem = check_outputs_apart(o)) {
      return report(exit_bad_input, *problem);
    }
    const run_series series = read_series_for_run(o);
    input = series.input;
    y = series.y;
    design = series.design;
    const auto check = [&] {
      return design ? check_returns_inputs(design->returns, design->model, o.settings, o.controls)
                    : check_run_inputs(y, o.settings, o.controls);
    };
    // The defaults drawn from the series need a series that passes the check.
    if (const auto problem = check()) {
      return report(exit_bad_input, problem->message);
    }
    set_defaults_from_series(o, y);
    if (const auto problem = check()) {
      return report(exit_bad_input, problem->message);
    }
    // A forecast that cannot be made is refused before the sampling, not after.
    if (design && o.horizon > 0 && !can_forecast(*design, o.model)) {
      return report(exit_bad_input,
                    "--predict: the last return is missing, so an AR(1) mean has no previous "
                    "return to forecast from");
    }
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, e.what());
  } catch (const std::bad_alloc&) {
    return report(exit_run_failed, "out of memory while reading the input");
  }

  try {
    if (!o.roll_from.empty()) {
      return run_roll_tool(o, input);
    }
    return run_tool(o, input, design ? design->returns : y, design);
  } catch (const std::bad_alloc&) {
    return report(
        exit_run_failed,
        "out of memory (store fewer draws: a larger --thin or --burn, or no --paths-out)");
  } catch (const std::exception& e) {
    return report(exit_run_failed, e.what());
  }
}
