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
#include <svmh/comparison_text.h>
#include <svmh/draws_output.h>
#include <svmh/draws_summary.h>
#include <svmh/error_ids.h>
#include <svmh/fit_request.h>
#include <svmh/forecast.h>
#include <svmh/forecast_laws.h>
#include <svmh/frozen_points.h>
#include <svmh/future_regressors.h>
#include <svmh/input_check.h>
#include <svmh/message_text.h>
#include <svmh/output_files.h>
#include <svmh/path_stream.h>
#include <svmh/refusal.h>
#include <svmh/result_tables.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/rolling.h>
#include <svmh/run_failure.h>
#include <svmh/run_progress.h>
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

// A refusal or failure on standard error: its message, then its identifier.
int report(int status, const char* id, const std::string& message) {
  std::fprintf(stderr, "svmh: %s [%s]\n", printable_text(message).c_str(), id);
  return status;
}

int refused(const std::invalid_argument& e) {
  return report(exit_bad_input, refusal_id(e), e.what());
}

void warn(const fit_warning& w) {
  std::fprintf(stderr, "svmh: warning: %s [%s]\n", printable_text(w.text).c_str(), w.id);
}

// The identifier of a failure the tool reports: a write that failed, memory
// that ran out, or the run's own.
const char* failure_id(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
    return ids::out_of_memory;
  }
  return std::string(e.what()).compare(0, 13, "cannot write ") == 0 ? ids::cannot_write
                                                                    : ids::run_failed;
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
  std::vector<pending_file> paths;       // one a chain, when the paths are written
  std::vector<pending_file> h0, scales;  // one a chain, beside the paths, with --keep
  pending_file predict, predict_draws, vol;
};

// The names of the further outputs `word` of each chain, beside the paths.
std::vector<std::string> kept_names(const cli_options& o, bool kept, const char* word) {
  return kept ? chain_paths_names(kept_file_name(o.paths_out, word), o.fit.chains)
              : std::vector<std::string>{};
}

void open_outputs(const cli_options& o, outputs& out) {
  out.params = open_pending_file(o.params_out.empty() ? "-" : o.params_out);
  if (!o.paths_out.empty()) {
    refuse_a_folder(o.paths_out);  // before its name gives the chains' names
  }
  for (const std::string& name : chain_paths_names(o.paths_out, o.fit.chains)) {
    out.paths.push_back(open_pending_file(name));
  }
  for (const std::string& name : kept_names(o, o.fit.kept.h0, "h0")) {
    out.h0.push_back(open_pending_file(name));
  }
  for (const std::string& name : kept_names(o, o.fit.kept.scales, "scales")) {
    out.scales.push_back(open_pending_file(name));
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
  for (auto* files : {&out.paths, &out.h0, &out.scales}) {
    for (pending_file& f : *files) {
      discard_pending_file(f);
    }
  }
  discard_pending_file(out.predict);
  discard_pending_file(out.predict_draws);
  discard_pending_file(out.vol);
}

// What each chain keeps: its paths held where their quantiles are asked for
// (a file of paths is streamed as they are made, in either format and into
// any kind of file, both being written from start to end, so that the tool
// holds none of them for it), the summary's columns, and the points that
// never moved whenever paths are stored or summarised; the library adds the
// last points for a forecast.
chain_outputs_plan plan_of(const cli_options& o, const outputs& out, arma::uword T) {
  chain_outputs_plan plan;
  plan.hold_paths = !o.vol_out.empty();
  for (const pending_file& f : out.paths) {
    plan.path_files.push_back({f.fd, f.path});
  }
  for (const pending_file& f : out.scales) {
    plan.scale_files.push_back({f.fd, f.path});
  }
  plan.path_format = o.format;
  plan.columns = o.summary ? summary_times(T) : std::vector<arma::uword>{};
  plan.track_frozen = !out.paths.empty() || o.summary;
  return plan;
}

// The formatter's buffers and the output buffer of each writer (one a chain
// that writes paths, else the one of the parameters), and for a volatility
// table all chains' draws of one h_t at a time.
double writing_bytes_of(const cli_options& o, const outputs& out, int32_t n_keep) {
  const double writers = out.paths.empty() ? 1 : o.fit.chains * (out.scales.empty() ? 1 : 2);
  const double table_column = o.vol_out.empty() ? 0 : 8.0 * n_keep * o.fit.chains;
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
  for (std::size_t i = 0; i < out.scales.size(); ++i) {
    write_pending_file(out.scales[i],
                       [&](int) { return finish_path_stream(chains[i].scales_streamed); });
    files.push_back(&out.scales[i]);
  }
  for (std::size_t i = 0; i < out.h0.size(); ++i) {
    write_pending_file(out.h0[i], [&](int fd) {
      return write_draws(fd, o.format, "h_1", arma::mat(chains[i].h0));
    });
    files.push_back(&out.h0[i]);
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
                         const std::vector<arma::uword>& times, const prepared_fit& f) {
  if (chains[0].params.n_rows == 0) {
    return "no draws were stored (n_keep = 0), so there is nothing to summarise\n";
  }
  return summary_table(summarize_chains(chains, times, f.parameter_names),
                       held_parameter_names(f.request.settings.held)) +
         (f.design ? mean_terms_line(f.design->beta_terms) : "");
}

std::optional<std::string> check_outputs_apart(const cli_options& o) {
  std::vector<named_file> outputs = {o.params_out.empty()
                                         ? named_file{"-", "the parameter draws (standard output)"}
                                         : named_file{o.params_out, "--params-out"}};
  for (const std::string& p : chain_paths_names(o.paths_out, o.fit.chains)) {
    outputs.push_back({p, "--paths-out"});
  }
  for (const char* word : {"h0", "scales"}) {
    const bool kept = std::string(word) == "h0" ? o.fit.kept.h0 : o.fit.kept.scales;
    for (const std::string& p : kept_names(o, kept, word)) {
      outputs.push_back({p, "--keep"});
    }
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
  if (!o.predict_regressors_path.empty()) {
    inputs.push_back(
        {o.predict_regressors_path, "the regressors' days ahead (--predict-regressors)"});
  }
  return same_file_problem(outputs, inputs);
}

// What a chain's failure tells the user, with its identifier: a write that
// failed while streaming is the file's failure, not the run's. Running out
// of memory is thrown on.
std::pair<const char*, std::string> failure_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    const std::string what = e.what();
    if (what.compare(0, 13, "cannot write ") == 0) {
      return {ids::cannot_write, what};
    }
    const input_problem named = describe_run_failure(failure);
    return {table_id(named.id), "run failed: " + named.message};
  }
}

// The fit's iterations done and the time left: on a terminal one line
// redrawn, elsewhere the first report's line (its first time left) and one
// at each quarter of the run; none when quiet.
progress_report fit_progress_shown(bool quiet, progress_console& console) {
  if (quiet) {
    return {};
  }
  console.terminal = ::isatty(STDERR_FILENO) == 1;
  return [&console](std::size_t done, std::size_t total, double seconds) {
    show_progress(
        progress_output(console, "svmh: " + fit_progress_text(done, total, seconds), done, total)
            .c_str());
  };
}

int run_tool(const cli_options& o, const prepared_fit& f) {
  install_output_signal_handlers();
  outputs out;
  try {
    open_outputs(o, out);
    const int32_t n_keep = compute_n_keep(f.request.controls);
    const arma::uword T = chain_series(f).n_elem;
    const chain_outputs_plan plan = plan_of(o, out, T);
    if (const auto problem = check_fit_memory(f, plan, writing_bytes_of(o, out, n_keep))) {
      discard_outputs(out);
      return report(exit_run_failed, ids::out_of_memory, "run refused: " + problem->message);
    }
    progress_console console;
    chains_outcome run = run_fit(f, plan, fit_progress_shown(o.quiet, console));
    show_progress(progress_end(console).c_str());
    if (run.failure) {
      const auto [id, message] = failure_of(run.failure);
      discard_outputs(out);
      return report(exit_run_failed, id,
                    chain_prefix(run.chains.size(), run.failed_chain) + message);
    }
    forecast_draws forecast;
    std::string forecast_table;
    if (o.fit.horizon > 0) {
      forecast = forecast_of_fit(f, run.chains);
      forecast_table =
          forecast_table_csv(forecast_table_of_fit(f, run.chains, forecast, o.annualize));
      if (!f.future_regressors.is_empty()) {
        forecast_table = conditional_forecast_csv(forecast_table);
      }
    }
    std::string vol_table;
    if (!o.vol_out.empty()) {
      vol_table = volatility_table_csv(held_paths_of(run.chains), f.dates, o.annualize);
    }
    finish_results(o, run.chains, f.parameter_names, forecast_table, forecast.h, vol_table, out);
    if (o.summary) {
      print_report(o, summary_text(run.chains, plan.columns, f));
    }
    if (o.fit.horizon > 0 && o.predict_out.empty()) {
      print_report(
          o, "forecast of the volatility" + std::string(o.annualize != 1 ? " (annualised)" : "") +
                 (f.future_regressors.is_empty() ? std::string()
                                                 : std::string(", ") + conditional_forecast_words) +
                 ":\n" + forecast_table);
    }
    for (const fit_warning& w :
         fit_warnings(f, run.chains, plan.track_frozen, option_style::tool)) {
      warn(w);
    }
    return 0;
  } catch (...) {
    discard_outputs(out);
    throw;
  }
}

roll_request roll_request_of(const cli_options& o, const std::vector<std::string>& dates) {
  roll_request r;
  r.first_origin = origin_named(o.roll_from, dates, "--roll-from");
  r.last_origin = o.roll_to.empty() ? 0 : origin_named(o.roll_to, dates, "--roll-to", true);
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
  progress_console console;
  console.terminal = ::isatty(STDERR_FILENO) == 1;
  console.line_each = true;
  return [console](std::size_t done, std::size_t total, double seconds) mutable {
    show_progress(
        progress_output(console, "svmh: " + roll_progress_text(done, total, seconds), done, total)
            .c_str());
  };
}

// Rolling forecasts: the origins' fits, threads at a time, and their table.
int run_roll_tool(const cli_options& o, const prepared_fit& whole) {
  const roll_series s = roll_series_of(whole);
  roll_request r;
  std::vector<arma::uword> origins;
  try {
    r = roll_request_of(o, s.dates);
    origins = roll_origins(r, s.values.n_elem);
  } catch (const std::invalid_argument& e) {
    return refused(e);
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
        run_roll(s, o.fit, r, threads, roll_progress_shown(o.quiet));
    write_text_file(table, roll_table_csv(results, s.dates, roll_is_conditional(o.fit)));
    publish_pending_files({&table});
    for (const origin_result& result : results) {
      if (result.health.first_non_finite_iteration > 0) {
        warn({ids::non_finite_draws, "origin " + std::to_string(result.origin) + ": " +
                                         non_finite_draws_warning(result.health)});
      }
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    discard_pending_file(table);
    return report(exit_run_failed, ids::origin_failed, e.what());
  } catch (...) {
    discard_pending_file(table);
    throw;
  }
}

}  // namespace

// --compare: the comparison of the rolls' tables on standard output, aligned
// and rounded, and in full as CSV to --compare-out (to standard output in
// its place for "-"). The CSV's file is checked and opened before the
// tables are read, written whole or not at all.
int run_compare_tool(const cli_options& o) {
  pending_file csv_file;
  if (!o.compare_out.empty()) {
    std::vector<named_file> tables;
    for (const std::string& path : o.compare_files) {
      tables.push_back({path, "a compared table"});
    }
    if (const auto problem = same_file_problem({{o.compare_out, "--compare-out"}}, tables)) {
      return report(exit_bad_input, ids::same_file, *problem);
    }
    install_output_signal_handlers();
    try {
      csv_file = open_pending_file(o.compare_out);
    } catch (const std::runtime_error& e) {
      return report(exit_run_failed, ids::cannot_write, e.what());
    }
  }
  std::vector<roll_scores> models;
  std::vector<comparison_row> rows;
  try {
    for (const std::string& path : o.compare_files) {
      models.push_back(parse_roll_table(file_text(path), path));
    }
  } catch (const std::invalid_argument& e) {
    discard_pending_file(csv_file);
    return report(exit_bad_input, ids::bad_table, e.what());
  }
  try {
    rows = compare_models(models, o.compare_names);
  } catch (const std::invalid_argument& e) {
    discard_pending_file(csv_file);
    return report(exit_bad_input, ids::bad_comparison, e.what());
  }
  try {
    if (!o.compare_out.empty()) {
      write_text_file(csv_file, comparison_table_csv(rows, o.compare_names));
      publish_pending_files({&csv_file});
    }
  } catch (const std::runtime_error& e) {
    discard_pending_file(csv_file);
    return report(exit_run_failed, ids::cannot_write, e.what());
  }
  if (o.compare_out == "-") {
    return 0;
  }
  const std::string text = comparison_table_text(rows, o.compare_names);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return report(
        exit_run_failed, ids::cannot_write,
        std::string("cannot write the comparison to standard output: ") + std::strerror(errno));
  }
  return 0;
}

// --merge: the shares' tables of one roll as the whole run's table.
int run_merge_tool(const cli_options& o) {
  const std::string out = o.roll_out.empty() ? "-" : o.roll_out;
  std::vector<named_file> parts;
  for (const std::string& p : o.compare_files) {
    parts.push_back({p, "a merged share"});
  }
  if (const auto problem = same_file_problem({{out, "--roll-out"}}, parts)) {
    return report(exit_bad_input, ids::same_file, *problem);
  }
  if (out != "-" && names_a_folder(out)) {
    return report(
        exit_bad_input, ids::bad_argument,
        "--roll-out " + printable_text(out) + " names a folder: give the merged table's file");
  }
  std::string merged;
  try {
    std::vector<std::string> texts;
    for (const std::string& p : o.compare_files) {
      texts.push_back(file_text(p));
    }
    merged = merge_roll_tables(texts, o.compare_files);
  } catch (const std::invalid_argument& e) {
    return report(exit_bad_input, ids::bad_table, e.what());
  }
  try {
    if (out == "-") {
      if (std::fputs(merged.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return report(exit_run_failed, ids::cannot_write,
                      std::string("cannot write the merged table to standard output: ") +
                          std::strerror(errno));
      }
    } else {
      write_whole_file(out, merged);
    }
  } catch (const std::runtime_error& e) {
    return report(exit_run_failed, ids::cannot_write, e.what());
  }
  return 0;
}

int main(int argc, char** argv) {
  cli_options o;
  prepared_fit f;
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
      return report(exit_bad_input, ids::same_file, *problem);
    }
    const series_input input = read_series_for_run(o);
    read_regressors_for_run(o);
    f = prepared_for_run(o, input);
  } catch (const std::invalid_argument& e) {
    return refused(e);
  } catch (const std::bad_alloc&) {
    return report(exit_run_failed, ids::out_of_memory, "out of memory while reading the input");
  }

  try {
    if (!o.roll_from.empty()) {
      return run_roll_tool(o, f);
    }
    return run_tool(o, f);
  } catch (const std::bad_alloc&) {
    return report(
        exit_run_failed, ids::out_of_memory,
        "out of memory (store fewer draws: a larger --thin or --burn, or no --paths-out)");
  } catch (const std::exception& e) {
    return report(exit_run_failed, failure_id(e), e.what());
  }
}
