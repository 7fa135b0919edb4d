/*
 * Runs several chains and keeps of each stored draw what a plan asks for, then joins the chains'
 * results into tables, summaries and forecasts. run_chains_with_outputs checks the plan, makes
 * each chain's room and gives run_chains one draw_keeper per chain, which writes to that chain's
 * matrices and streams and its own part of the caller's stacked buffers. The memory estimate, the
 * room, the streams and the stacked offsets all take their shape from kept_path_rows and
 * kept_path_columns, so a change to either reaches all of them.
 */
#include <svmh/chain_outputs.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <svmh/draws_csv.h>
#include <svmh/memory_check.h>

namespace svmh {

// The last chain's seed is seed + chains - 1, added in 64 bits so that the sum itself cannot
// overflow: 2147483647 fits one chain but not two.
bool chain_seeds_fit(int32_t seed, int chains) {
  return chains >= 0 &&
         static_cast<int64_t>(seed) + chains - 1 <= std::numeric_limits<int32_t>::max();
}

std::vector<int32_t> chain_seeds(int32_t seed, int chains) {
  if (!chain_seeds_fit(seed, chains)) {
    throw std::invalid_argument("seed " + std::to_string(seed) + " with " + std::to_string(chains) +
                                " chains gives seeds above the 32-bit range");
  }
  std::vector<int32_t> seeds;
  for (int i = 0; i < chains; ++i) {
    // The check above keeps this int sum in range. Seed 7 with 3 chains gives 7, 8 and 9.
    seeds.push_back(seed + i);
  }
  return seeds;
}

// Shares the threads among the chains, rounded down but at least one each: 8 threads for 3 chains
// give 2 each, and 2 threads for 4 chains still give 1 each.
int32_t path_threads_of_chains(int32_t threads, int32_t chains) {
  return chains < 1 ? std::max<int32_t>(threads, 1) : std::max<int32_t>(threads / chains, 1);
}

namespace {

// `path` with `tag` before the last dot of the file's name, or at its end.
std::string tagged_name(const std::string& path, const std::string& tag) {
  const auto slash = path.find_last_of('/');
  const auto base = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = path.find_last_of('.');
  // A dot in a directory's name, or one that starts the file's name, begins no extension. So
  // a/draws.csv becomes a/draws.chain2.csv, while out.d/draws and .draws get the tag at their end.
  if (dot == std::string::npos || dot <= base) {
    return path + tag;
  }
  return path.substr(0, dot) + tag + path.substr(dot);
}

}  // namespace

std::string chain_paths_name(const std::string& path, int chain) {
  return tagged_name(path, ".chain" + std::to_string(chain));
}

std::string kept_file_name(const std::string& path, const std::string& word) {
  return tagged_name(path, "." + word);
}

// No path gives no names, and a single chain writes to the path as given, without a tag. Otherwise
// the chains are numbered from 1.
std::vector<std::string> chain_paths_names(const std::string& path, int chains) {
  if (path.empty()) {
    return {};
  }
  if (chains == 1) {
    return {path};
  }
  std::vector<std::string> names;
  for (int i = 1; i <= chains; ++i) {
    names.push_back(chain_paths_name(path, i));
  }
  return names;
}

arma::uword kept_path_rows(arma::uword n_keep, arma::uword path_thin) {
  const arma::uword n = path_thin > 0 ? path_thin : 1;
  // Rounds up, to count rows 0, n, 2n and so on below n_keep: 10 draws thinned by 3 give (10 + 2)
  // / 3 = 4, for rows 0, 3, 6 and 9. A thinning of 0 counts as 1 here, which avoids a division by
  // zero.
  return (n_keep + n - 1) / n;
}

arma::uword kept_path_columns(arma::uword T, bool last_day_only) {
  // An empty series has no last day, so it stays at 0 columns.
  return last_day_only && T > 0 ? 1 : T;
}

namespace {

// Paths that are only streamed to a file take no matrix in memory, so they do not count here.
bool paths_held(const chain_outputs_plan& plan) {
  return plan.hold_paths || plan.stacked_paths != nullptr;
}

bool scales_held(const chain_outputs_plan& plan) {
  return plan.keep_scales && (plan.hold_scales || plan.stacked_scales != nullptr);
}

// A forecast starts from h_T, so a horizon keeps the last points even when keep_last_h is off.
bool keeps_last_h(const chain_outputs_plan& plan) {
  return plan.horizon > 0 || plan.keep_last_h;
}

// What a plan holds besides the runs' parameter draws: the kept paths and
// scales where they are held or stacked, and each draw's columns, statistics,
// h_T, h_1 and a forecast's h, returns and means.
double plan_bytes(const chain_outputs_plan& plan, int32_t n_keep, int32_t T) {
  // The products are formed in double, so large runs cannot overflow an integer on the way.
  const double chains = static_cast<double>(plan.seeds.size());
  const double n_all = static_cast<double>(n_keep) * chains;
  const double per_draw = static_cast<double>(plan.columns.size()) + n_sample_stats +
                          (keeps_last_h(plan) ? 1.0 : 0.0) + (plan.keep_h0 ? 1.0 : 0.0) +
                          (plan.horizon > 0 ? 3.0 * plan.horizon : 0.0);
  // A negative n_keep or T is raised to 0 first, as the cast to an unsigned type would turn it
  // into a huge count.
  const auto rows = static_cast<double>(
      kept_path_rows(static_cast<arma::uword>(std::max<int32_t>(n_keep, 0)), plan.path_thin));
  const auto T_kept = static_cast<arma::uword>(std::max<int32_t>(T, 0));
  const double per_kept_row =
      (paths_held(plan) ? static_cast<double>(kept_path_columns(T_kept, plan.last_day_only))
                        : 0.0) +
      (scales_held(plan) ? static_cast<double>(T_kept) : 0.0);
  // For 2 chains of 1000 draws thinned by 10 and T = 500, full held paths add 2 * 100 * 500 * 8 =
  // 800000 bytes.
  return sizeof(double) * (n_all * per_draw + chains * rows * per_kept_row);
}

}  // namespace

double bytes_needed_for_chains(const chain_outputs_plan& plan, int32_t n_keep, int32_t T,
                               double extra) {
  return bytes_needed_for_run(n_keep, T, false, static_cast<int>(plan.seeds.size()),
                              plan_bytes(plan, n_keep, T) + extra);
}

// Passes on the same plan_bytes figure as bytes_needed_for_chains, so the check and the reported
// need rest on one estimate. Anything added to what a draw_keeper stores belongs in plan_bytes.
std::optional<input_problem> check_memory_for_chains(const chain_outputs_plan& plan, int32_t n_keep,
                                                     int32_t T, double extra) {
  return check_memory_for_run(n_keep, T, false, static_cast<int>(plan.seeds.size()),
                              plan_bytes(plan, n_keep, T) + extra);
}

namespace {

// Writes one kept row `v` into the stacked room at `base`: row after row
// (stride 1, rows of v.n_elem) or column after column (`stride` apart).
void put_stacked(double* base, arma::uword row, const arma::vec& v, arma::uword stride) {
  // By columns the stride is 1 only for one chain with one kept row, where both layouts are the
  // same. With a stride of 200, the value t = 2 of row 3 goes to base[403].
  if (stride == 1) {
    std::memcpy(base + row * v.n_elem, v.memptr(), sizeof(double) * v.n_elem);
  } else {
    for (arma::uword t = 0; t < v.n_elem; ++t) {
      base[row + t * stride] = v(t);
    }
  }
}

void add_streamed(path_stream& stream, const arma::vec& v, const std::string& file_name) {
  // add_path returns an error number, or 0 on success. The exception leaves through the sampler
  // and run_chains stores it as the chain's failure, which also stops the other chains.
  if (const int error = add_path(stream, v)) {
    throw std::runtime_error("cannot write " + file_name + ": " + std::strerror(error));
  }
}

// Keeps what the plan asks for of one chain's stored draws, as they are made.
struct draw_keeper {
  // The references and pointers reach into the outcome, the plan and the caller's buffers, so
  // these must outlive the run and the list of chains must not be resized during it.
  chain_draws& chain;
  const chain_outputs_plan& plan;
  const std::string* file_name;    // of the streamed paths, or null
  const std::string* scales_name;  // of the streamed scales, or null
  double* stacked;                 // this chain's first value of the stacked paths, or null
  double* stacked_scales;          // the same of the stacked scales, or null
  const std::vector<int>& stats;   // the columns of chain.stats
  arma::uword rows;                // the kept paths' rows
  arma::uword stride;  // of a stacked path's h_t to h_{t+1}: 1 by rows, every row by columns
  // One buffer reused for each kept draw, so that last_day_only allocates nothing per draw.
  arma::vec last_day = arma::vec(1);  // the kept path under last_day_only

  void operator()(arma::uword row, const model_state& state) {
    chain.params(row, 0) = state.phi;
    chain.params(row, 1) = state.mu;
    chain.params(row, 2) = state.sigma;
    // The extra parameters follow phi, mu and sigma. The matrix must have 3 +
    // extra_parameters.n_elem columns, a width make_room takes from the names of the returns
    // model's parameters.
    for (arma::uword j = 0; j < state.extra_parameters.n_elem; ++j) {
      chain.params(row, 3 + j) = state.extra_parameters(j);
    }
    if (keeps_path(row, plan.path_thin)) {
      // The kept row counts only the kept draws: stored draw 12 with a thinning of 4 is kept row
      // 3.
      keep_path_row(row / plan.path_thin, state);
    }
    for (std::size_t j = 0; j < plan.columns.size(); ++j) {
      // The plan's columns are indices into h from 0, and they are stored for each draw, whatever
      // the thinning of the paths.
      chain.columns(row, j) = state.h(plan.columns[j]);
    }
    for (std::size_t j = 0; j < stats.size(); ++j) {
      chain.stats(row, j) = state.stats.value[static_cast<std::size_t>(stats[j])];
    }
    // The vector's size carries the plan's choice: make_room leaves last_h empty when it is not
    // wanted, and h0 likewise.
    if (chain.last_h.n_elem > 0) {
      chain.last_h(row) = state.h(state.h.n_elem - 1);
    }
    if (chain.h0.n_elem > 0) {
      chain.h0(row) = state.h(0);
    }
    if (plan.track_frozen) {
      // Sees each stored draw, not just the kept paths, so thinning does not hide a move of the
      // path.
      observe_path(chain.frozen, state.h);
    }
  }

  // The kept path (and scales) of a stored draw, as kept row `kept`.
  void keep_path_row(arma::uword kept, const model_state& state) {
    // The stacked buffers are raw memory with no bounds of their own: a row too many would land in
    // another chain's part or past the end. The test comes before anything of this draw's path is
    // written.
    if ((stacked != nullptr || stacked_scales != nullptr) && kept >= rows) {
      throw std::out_of_range("a stored draw beyond the stacked paths' rows");
    }
    // Points at the whole path or at the one-value buffer, so the stream, the held matrix and the
    // stacked buffer below all get the same values without a copy of the full path.
    const arma::vec* h = &state.h;
    if (plan.last_day_only && state.h.n_elem > 0) {
      last_day(0) = state.h(state.h.n_elem - 1);
      h = &last_day;
    }
    if (file_name != nullptr) {
      add_streamed(chain.streamed, *h, *file_name);
    }
    if (plan.hold_paths) {
      chain.paths.row(kept) = h->t();
    }
    if (stacked != nullptr) {
      put_stacked(stacked, kept, *h, stride);
    }
    if (!plan.keep_scales) {
      return;
    }
    // There must be one scale for each h. The scales are kept at full length even under
    // last_day_only, which shortens only the paths.
    if (state.scales.n_elem != state.h.n_elem) {
      throw std::logic_error("the chain has no scales to keep: they need Student-t errors");
    }
    if (scales_name != nullptr) {
      add_streamed(chain.scales_streamed, state.scales, *scales_name);
    }
    if (plan.hold_scales) {
      chain.scales.row(kept) = state.scales.t();
    }
    if (stacked_scales != nullptr) {
      put_stacked(stacked_scales, kept, state.scales, stride);
    }
  }
};

// A chain's room for what the plan keeps, and its streams started.
void make_room(chain_draws& c, const chain_outputs_plan& plan, std::size_t i, arma::uword n_keep,
               arma::uword T, arma::uword parameters, arma::uword stats) {
  // What the plan does not ask for gets a size of 0, so it takes no room, and the empty last_h and
  // h0 tell the keeper to skip them.
  const arma::uword rows = kept_path_rows(n_keep, plan.path_thin);
  const arma::uword cols = kept_path_columns(T, plan.last_day_only);
  c.seed = plan.seeds[i];
  c.params.zeros(n_keep, parameters);
  c.paths.zeros(plan.hold_paths ? rows : 0, plan.hold_paths ? cols : 0);
  c.columns.zeros(n_keep, plan.columns.size());
  c.last_h.zeros(keeps_last_h(plan) ? n_keep : 0);
  c.h0.zeros(plan.keep_h0 ? n_keep : 0);
  const bool hold_scales = plan.keep_scales && plan.hold_scales;
  c.scales.zeros(hold_scales ? rows : 0, hold_scales ? T : 0);
  c.stats.zeros(n_keep, stats);
  if (!plan.path_files.empty()) {
    // With only the last day kept, the single column is named by its own day, so T = 500 gives
    // h_500 rather than h_1.
    const std::string header =
        plan.last_day_only && T > 0 ? "h_" + std::to_string(T) : path_header(T);
    c.streamed = start_path_stream(plan.path_files[i].fd, plan.path_format, header, rows, cols);
  }
  if (plan.keep_scales && !plan.scale_files.empty()) {
    c.scales_streamed =
        start_path_stream(plan.scale_files[i].fd, plan.path_format, scales_header(T), rows, T);
  }
}

// This chain's first value in a stacked room (null: none).
double* stacked_start(double* room, const chain_outputs_plan& plan, std::size_t i, arma::uword rows,
                      arma::uword cols) {
  if (room == nullptr || rows == 0 || cols == 0) {
    return nullptr;
  }
  // By columns, a chain starts i * rows down the first column of a matrix that holds all chains;
  // by rows, it starts after the whole blocks of the chains before. With 100 rows and 5 columns,
  // chain index 2 starts at 200 or at 1000.
  return room + (plan.stacked_by_column ? i * rows : i * rows * cols);
}

}  // namespace

chains_outcome run_chains_with_outputs(const arma::vec& y, const sampler_settings& settings,
                                       const run_controls& controls, chain_kernel kernel,
                                       const chain_outputs_plan& plan,
                                       const progress_report& progress,
                                       const stop_request& should_stop,
                                       const returns_model* returns) {
  const std::size_t n = plan.seeds.size();
  // The files are indexed by chain, so there must be one for each, or none at all. This and the
  // checks below come before any stream is started.
  if (!plan.path_files.empty() && plan.path_files.size() != n) {
    throw std::invalid_argument("the plan has " + std::to_string(plan.path_files.size()) +
                                " files of paths for " + std::to_string(n) + " chains");
  }
  const int32_t n_keep = compute_n_keep(controls);
  // A negative count cast to the unsigned row type would ask for an enormous matrix.
  if (n_keep < 0) {
    throw std::invalid_argument("n_iter is below n_burn, so no chain can run");
  }
  if (plan.keep_scales && !plan.scale_files.empty() && plan.scale_files.size() != n) {
    throw std::invalid_argument("the plan has " + std::to_string(plan.scale_files.size()) +
                                " files of scales for " + std::to_string(n) + " chains");
  }
  // The keeper divides the row by the thinning, so a 0 that kept_path_rows would accept has to be
  // refused here.
  if (plan.path_thin < 1) {
    throw std::invalid_argument("the paths' thinning must be at least 1");
  }
  const auto n_rows = static_cast<arma::uword>(n_keep);
  const arma::uword T = y.n_elem;
  const arma::uword rows = kept_path_rows(n_rows, plan.path_thin);
  const arma::uword cols = kept_path_columns(T, plan.last_day_only);
  const arma::uword parameters =
      returns != nullptr ? static_cast<arma::uword>(returns_parameter_names(*returns).size()) : 3;
  chains_outcome out;
  // Sized once, before the keepers take references to its elements. The statistics are set next
  // because they give make_room its column count and each keeper refers to that list.
  out.chains.resize(n);
  out.sample_stats = recorded_sample_stats(kernel, returns);
  std::vector<draw_keeper> keepers;
  // With room for all n reserved, push_back does not move the keepers already made, so a consumer
  // built from keepers[i] still finds its keeper while the list grows.
  keepers.reserve(n);
  std::vector<chain_task> tasks;
  for (std::size_t i = 0; i < n; ++i) {
    chain_draws& c = out.chains[i];
    make_room(c, plan, i, n_rows, T, parameters, out.sample_stats.size());
    const bool scale_file = plan.keep_scales && !plan.scale_files.empty();
    // The values follow the order of draw_keeper's fields. Each chain gets its own start in the
    // stacked buffers, so chains on different threads write to separate elements and need no lock.
    // By columns the stride is the rows of all chains together: 2 chains of 100 kept rows give
    // 200.
    keepers.push_back(
        {c, plan, plan.path_files.empty() ? nullptr : &plan.path_files[i].name,
         scale_file ? &plan.scale_files[i].name : nullptr,
         stacked_start(plan.stacked_paths, plan, i, rows, cols),
         plan.keep_scales ? stacked_start(plan.stacked_scales, plan, i, rows, T) : nullptr,
         out.sample_stats, rows, plan.stacked_by_column ? rows * n : 1});
    tasks.push_back({c.seed, draw_consumer_to(keepers[i])});
  }
  // An exception thrown inside a chain does not pass through here; it comes back in that chain's
  // outcome, beside the draws stored before it.
  const std::vector<chain_outcome> outcomes = run_chains(
      y, settings, controls, kernel, tasks, plan.threads, should_stop, returns, progress);
  out.failure = first_failure(outcomes);
  for (std::size_t i = 0; i < n; ++i) {
    out.chains[i].health = outcomes[i].health;
    // Exception pointers compare by the object they hold, so this finds the chain whose failure
    // first_failure chose. failed_chain has a meaning only when failure is set.
    if (out.failure && outcomes[i].failure == out.failure) {
      out.failed_chain = i;
    }
    // One chain's failure stops the others, so stopped can be true beside a failure. A stop on
    // request alone sets stopped and leaves failure empty.
    if (outcomes[i].failure && is_stop(outcomes[i].failure)) {
      out.stopped = true;
    }
  }
  return out;
}

arma::mat stacked_params(const std::vector<chain_draws>& chains) {
  // Starting with the right number of columns lets join_cols accept the first chain, and gives a 0
  // x 3 matrix when there are no chains.
  arma::mat params(0, chains.empty() ? 3 : chains[0].params.n_cols);
  for (const chain_draws& c : chains) {
    params = arma::join_cols(params, c.params);
  }
  return params;
}

// A single chain's draws are returned as they are; otherwise a first column holds the chain's
// number from 1. Two chains of 100 draws of 3 parameters give 200 x 4. joined_params_header
// follows the same rule, and the two must change together.
arma::mat joined_params(const std::vector<chain_draws>& chains) {
  if (chains.size() == 1) {
    return chains[0].params;
  }
  arma::uword total = 0;
  for (const chain_draws& c : chains) {
    total += c.params.n_rows;
  }
  const arma::uword columns = chains.empty() ? 3 : chains[0].params.n_cols;
  arma::mat all(total, columns + 1);
  arma::uword first = 0;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const arma::uword rows = chains[i].params.n_rows;
    // For a chain without draws, first + rows - 1 would end before its start, or wrap around at
    // row 0.
    if (rows > 0) {
      all.submat(first, 0, first + rows - 1, 0).fill(static_cast<double>(i + 1));
      all.submat(first, 1, first + rows - 1, columns) = chains[i].params;
    }
    first += rows;
  }
  return all;
}

std::string joined_params_header(std::size_t chains) {
  return joined_params_header(chains, {"phi", "mu", "sigma"});
}

std::string joined_params_header(std::size_t chains, const std::vector<std::string>& names) {
  // One chain gives phi,mu,sigma and any other count chain,phi,mu,sigma. The test for an empty
  // header keeps a comma from leading the line.
  std::string header = chains == 1 ? "" : "chain";
  for (const std::string& name : names) {
    header += (header.empty() ? "" : ",") + name;
  }
  return header;
}

std::vector<summary_row> summarize_chains(const std::vector<chain_draws>& chains,
                                          const std::vector<arma::uword>& times,
                                          const std::vector<std::string>& names) {
  std::vector<arma::mat> params, columns;
  // The chains stay separate entries rather than one stacked matrix, so the summary can still tell
  // which draws came from which chain.
  for (const chain_draws& c : chains) {
    params.push_back(c.params);
    columns.push_back(c.columns);
  }
  return summarize_chain_draws(params, columns, times, names);
}

namespace {

// Every chain's parameter draws and last points, chain after chain.
void stack_for_forecast(const std::vector<chain_draws>& chains, arma::mat& params,
                        arma::vec& last) {
  for (const chain_draws& c : chains) {
    // The two counts differ when the run had neither a horizon nor keep_last_h. Both results are
    // stacked in chain order, so row i of params and element i of last belong to the same draw; a
    // chain short of last points would shift all the pairs after it.
    if (c.last_h.n_elem != c.params.n_rows) {
      throw std::invalid_argument("a chain kept no last points of its paths for a forecast");
    }
    last = arma::join_cols(last, c.last_h);
  }
  params = stacked_params(chains);
}

}  // namespace

forecast_draws forecast_from_chains(const std::vector<chain_draws>& chains, int32_t horizon,
                                    double k, int32_t seed) {
  arma::mat params;
  arma::vec last;
  stack_for_forecast(chains, params, last);
  return draw_forecasts(params, last, horizon, k, seed);
}

forecast_draws forecast_from_chains(const std::vector<chain_draws>& chains, int32_t horizon,
                                    const returns_forecast_model& model, int32_t seed) {
  arma::mat params;
  arma::vec last;
  stack_for_forecast(chains, params, last);
  return draw_returns_forecasts(params, last, horizon, model, seed);
}

std::vector<arma::uword> frozen_points_of_chains(const std::vector<chain_draws>& chains) {
  std::vector<char> frozen;
  for (const chain_draws& c : chains) {
    for (const arma::uword t : frozen_points(c.frozen)) {
      // The points count from 1, so point t needs t flags. The list only grows, and flags set by
      // earlier chains stay.
      frozen.resize(std::max<std::size_t>(frozen.size(), t), 0);
      frozen[t - 1] = 1;
    }
  }
  std::vector<arma::uword> times;
  // Reading the flags in order gives the union sorted and without repeats: points 2 and 5 from one
  // chain and 2 and 3 from another give 2, 3, 5.
  for (std::size_t t = 0; t < frozen.size(); ++t) {
    if (frozen[t]) {
      times.push_back(t + 1);
    }
  }
  return times;
}

std::vector<const arma::mat*> held_paths_of(const std::vector<chain_draws>& chains) {
  std::vector<const arma::mat*> paths;
  for (const chain_draws& c : chains) {
    // The pointers refer to the caller's chains and hold only while that list is neither resized
    // nor destroyed. A chain that held no paths still gives a pointer, to an empty matrix.
    paths.push_back(&c.paths);
  }
  return paths;
}

}  // namespace svmh
