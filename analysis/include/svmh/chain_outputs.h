#ifndef SVMH_CHAIN_OUTPUTS_H
#define SVMH_CHAIN_OUTPUTS_H

// Several chains of one series with what each keeps of its stored draws, as
// they are made: the seeds, the memory that needs, each chain's parameter
// draws, its paths (held, streamed to a file of its own or into one stacked
// array), the columns of h a summary shows, the last point of each path for
// a forecast and the points that never moved; then the chains joined for the
// parameter table, the summary and the forecast.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/chain_runs.h>
#include <svmh/draws_output.h>
#include <svmh/draws_summary.h>
#include <svmh/forecast.h>
#include <svmh/frozen_points.h>
#include <svmh/input_check.h>
#include <svmh/path_stream.h>
#include <svmh/sampler.h>

namespace svmh {

// Whether seed, seed + 1, ..., seed + chains - 1 all lie in the 32-bit range.
// Throws nothing.
[[nodiscard]] bool chain_seeds_fit(int32_t seed, int chains);

// The seeds of `chains` chains: chain i (from 1) runs with seed + i - 1.
// Throws std::invalid_argument when they leave the 32-bit range, or for
// chains < 0.
[[nodiscard]] std::vector<int32_t> chain_seeds(int32_t seed, int chains);

// The threads of each chain's path step (run_controls::threads) in a run of
// `chains` chains given `threads` threads at most, the chains side by side
// (up to `threads` of them at a time): the threads left to each,
// max(1, threads / chains). Throws nothing.
[[nodiscard]] int32_t path_threads_of_chains(int32_t threads, int32_t chains);

// The file of chain i's paths (i from 1) when `path` names the paths of the
// run: a tag before the last dot of the file's name, or at its end: h.csv
// gives h.chain1.csv, h gives h.chain1, run.d/h gives run.d/h.chain1.
// Throws only std::bad_alloc.
[[nodiscard]] std::string chain_paths_name(const std::string& path, int chain);

// The file of a further output `word` of the draws beside the paths' file
// `path`: the word tagged before the last dot of the name, or at its end,
// as chain_paths_name tags: h.csv and h0 give h.h0.csv. Throws only
// std::bad_alloc.
[[nodiscard]] std::string kept_file_name(const std::string& path, const std::string& word);

// One name a chain: `path` itself for one chain, chain_paths_name for each
// of several; none for an empty path. Throws only std::bad_alloc.
[[nodiscard]] std::vector<std::string> chain_paths_names(const std::string& path, int chains);

// A file open for writing that takes one chain's paths, and its name for
// the message of a write that fails.
struct path_file {
  int fd = -1;
  std::string name;
};

// What the chains are and what each keeps besides its parameter draws, which
// are always kept.
struct chain_outputs_plan {
  std::vector<int32_t> seeds;  // one a chain, in the chains' order (chain_seeds)
  int threads = 1;             // chains run at a time, each in a thread of its own
  bool hold_paths = false;     // each chain's paths as an n_keep x T matrix
  // The paths streamed as they are made: no file, or one a chain.
  std::vector<path_file> path_files;
  draws_format path_format = draws_format::csv;
  // The paths written into the caller's room for chains x n_keep x T doubles,
  // row-major: chain i's path of stored draw r at (i * n_keep + r) * T. Null: none.
  double* stacked_paths = nullptr;
  // The stacked paths column after column instead (a host's column-major
  // array of chains x n_keep rows): chain i's path of stored draw r has its
  // h_t at t * chains * n_keep + i * n_keep + r.
  bool stacked_by_column = false;
  std::vector<arma::uword> columns;  // the times (0-based) whose h_t each draw keeps
  int32_t horizon = 0;               // > 0: h_T of each draw is kept for a forecast of as many days
  bool track_frozen = false;         // which points of the path never moved
  // The paths held, streamed or stacked are those of the stored draws 0, N,
  // 2N, ... of each chain (N = path_thin, >= 1; kept_path_rows of them), and
  // of each path only h_T with last_day_only; the stacked room is then for
  // chains x kept_path_rows x kept_path_columns doubles. The parameters, the
  // columns, last_h and h0 are every stored draw's.
  arma::uword path_thin = 1;
  bool last_day_only = false;
  bool keep_last_h = false;  // h_T of every stored draw, as a forecast keeps it
  bool keep_h0 = false;      // h_1, the path's first day, of every stored draw
  // Under Student-t errors, the scales l_t of the draws whose paths are kept
  // (every T of them, whatever last_day_only), held, streamed (one file a
  // chain, in path_format) or stacked as the paths are.
  bool keep_scales = false;
  bool hold_scales = false;
  std::vector<path_file> scale_files;
  double* stacked_scales = nullptr;
};

// The rows of a chain's kept paths: the stored draws 0, N, 2N, ... below
// n_keep, for N = path_thin (>= 1). Throws nothing.
[[nodiscard]] arma::uword kept_path_rows(arma::uword n_keep, arma::uword path_thin);

// The columns of a kept path: T, or 1 with only the last day. Throws nothing.
[[nodiscard]] arma::uword kept_path_columns(arma::uword T, bool last_day_only);

// Whether stored draw `row` (from 0) of a chain keeps its path. Throws nothing.
[[nodiscard]] inline bool keeps_path(arma::uword row, arma::uword path_thin) {
  return row % path_thin == 0;
}

// One chain's share of the run.
struct chain_draws {
  int32_t seed = 0;
  arma::mat
      params;  // n_keep x 3: phi, mu, sigma; a model on the returns' further columns after them
  arma::mat paths;    // n_keep x T when held, else empty
  arma::mat columns;  // n_keep x the plan's columns
  arma::vec last_h;   // n_keep when a forecast or keep_last_h asked for it, else empty
  arma::vec h0;       // n_keep with keep_h0, else empty
  arma::mat scales;   // kept_path_rows x T when held, else empty
  // n_keep x the run's sample_stats: what the steps accepted, averaged over
  // the n_thin iterations that end at each stored draw (sample_stats.h).
  arma::mat stats;
  frozen_tracker frozen;
  path_stream streamed;         // with a file: finish_path_stream writes the rest
  path_stream scales_streamed;  // the same for a file of the scales
  run_health health;
};

// How the chains ended.
struct chains_outcome {
  std::vector<chain_draws> chains;
  // The columns of every chain's stats (recorded_sample_stats): the kernel's
  // steps, named by sample_stat_name.
  std::vector<int> sample_stats;
  // The first real failure (a stop is none) and its chain (from 0); a write
  // to a chain's file of paths that failed is std::runtime_error("cannot
  // write NAME: reason").
  std::exception_ptr failure;
  std::size_t failed_chain = 0;
  bool stopped = false;  // some chain ended by a stop, asked for or made by the failure
};

// The bytes a plan needs: what the chains hold (bytes_needed_for_run with the
// paths held or stacked, one copy a chain), each draw's columns and
// statistics, and for a forecast each draw's h_T and the forecast's h,
// returns and means of every day;
// and `extra` bytes of the caller's own. Throws nothing.
[[nodiscard]] double bytes_needed_for_chains(const chain_outputs_plan& plan, int32_t n_keep,
                                             int32_t T, double extra = 0);

// Refuses a plan whose outputs would not fit in memory (bytes_needed_for_chains
// against usable_memory_bytes), before anything is allocated. Throws only
// std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_memory_for_chains(const chain_outputs_plan& plan,
                                                                   int32_t n_keep, int32_t T,
                                                                   double extra = 0);

// Runs one chain a seed of the plan on `y` (the controls' seed is not read),
// at most plan.threads at a time, each chain the bits of a run alone with its
// seed, and keeps what the plan asks for of every stored draw as it is made;
// `progress` hears every chain's iterations done and `should_stop` is asked,
// as run_chains has them. A chain's failure stops the others. The streams of
// paths are started (their headers written) before any chain runs, and left
// for the caller to finish. Validates neither the series nor the settings
// (check_run_inputs does, first). Throws std::invalid_argument for a plan
// whose files do not match its chains or for n_iter below n_burn,
// svmh::run_error from compute_n_keep, std::bad_alloc for the room,
// std::system_error for a writer's thread, and what run_chains throws.
// With `returns`, the chains sample that model on the returns y, as
// run_chains does, and keep its parameters' columns.
[[nodiscard]] chains_outcome run_chains_with_outputs(
    const arma::vec& y, const sampler_settings& settings, const run_controls& controls,
    chain_kernel kernel, const chain_outputs_plan& plan, const progress_report& progress,
    const stop_request& should_stop = {}, const returns_model* returns = nullptr);

// Every chain's parameter draws, chain after chain, as the forecast of the
// stacked chains takes them (no column of the chain). Throws only std::bad_alloc.
[[nodiscard]] arma::mat stacked_params(const std::vector<chain_draws>& chains);

// Every chain's parameter draws, chain after chain; with several chains each
// row starts with its chain's number (from 1). Throws only std::bad_alloc.
[[nodiscard]] arma::mat joined_params(const std::vector<chain_draws>& chains);

// The header of joined_params: "phi,mu,sigma", or "chain,phi,mu,sigma" for
// several chains; with the names of the columns given, those. Throws only
// std::bad_alloc.
[[nodiscard]] std::string joined_params_header(std::size_t chains);
[[nodiscard]] std::string joined_params_header(std::size_t chains,
                                               const std::vector<std::string>& names);

// The summary over the chains of each parameter (named by `names`: phi, mu,
// sigma by default) and the volatility at the plan's columns, which were the
// times `times`. Throws as summarize_chain_draws.
[[nodiscard]] std::vector<summary_row> summarize_chains(const std::vector<chain_draws>& chains,
                                                        const std::vector<arma::uword>& times,
                                                        const std::vector<std::string>& names = {
                                                            "phi", "mu", "sigma"});

// The forecast from the draws of every chain together, chain after chain,
// each from its own h_T: the forecast of the stacked chains. Throws as
// draw_forecasts, and std::invalid_argument when the chains kept no last points.
[[nodiscard]] forecast_draws forecast_from_chains(const std::vector<chain_draws>& chains,
                                                  int32_t horizon, double k, int32_t seed);
// The same for chains of a model on the returns (draw_returns_forecasts).
[[nodiscard]] forecast_draws forecast_from_chains(const std::vector<chain_draws>& chains,
                                                  int32_t horizon,
                                                  const returns_forecast_model& model,
                                                  int32_t seed);

// The times t (1-based) whose h_t never moved in some chain, in order: the
// union over the chains. Throws only std::bad_alloc.
[[nodiscard]] std::vector<arma::uword> frozen_points_of_chains(
    const std::vector<chain_draws>& chains);

// The chains' held paths, for the volatility table. Throws only std::bad_alloc.
[[nodiscard]] std::vector<const arma::mat*> held_paths_of(const std::vector<chain_draws>& chains);

}  // namespace svmh

#endif
