#include <svmh/chain_outputs.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <svmh/draws_csv.h>
#include <svmh/memory_check.h>

namespace svmh {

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
    seeds.push_back(seed + i);
  }
  return seeds;
}

int32_t path_threads_of_chains(int32_t threads, int32_t chains) {
  return chains < 1 ? std::max<int32_t>(threads, 1) : std::max<int32_t>(threads / chains, 1);
}

std::string chain_paths_name(const std::string& path, int chain) {
  const auto slash = path.find_last_of('/');
  const auto base = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = path.find_last_of('.');
  const std::string tag = ".chain" + std::to_string(chain);
  if (dot == std::string::npos || dot <= base) {
    return path + tag;
  }
  return path.substr(0, dot) + tag + path.substr(dot);
}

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

namespace {

// What a plan holds besides the runs' own draws (parameters, and paths where
// they are held or stacked).
double plan_bytes(const chain_outputs_plan& plan, int32_t n_keep) {
  const double n_all = static_cast<double>(n_keep) * static_cast<double>(plan.seeds.size());
  const double per_draw = static_cast<double>(plan.columns.size()) + n_sample_stats +
                          (plan.horizon > 0 ? 1.0 + 3.0 * plan.horizon : 0.0);
  return sizeof(double) * n_all * per_draw;
}

bool paths_held(const chain_outputs_plan& plan) {
  return plan.hold_paths || plan.stacked_paths != nullptr;
}

}  // namespace

double bytes_needed_for_chains(const chain_outputs_plan& plan, int32_t n_keep, int32_t T,
                               double extra) {
  return bytes_needed_for_run(n_keep, T, paths_held(plan), static_cast<int>(plan.seeds.size()),
                              plan_bytes(plan, n_keep) + extra);
}

std::optional<input_problem> check_memory_for_chains(const chain_outputs_plan& plan, int32_t n_keep,
                                                     int32_t T, double extra) {
  return check_memory_for_run(n_keep, T, paths_held(plan), static_cast<int>(plan.seeds.size()),
                              plan_bytes(plan, n_keep) + extra);
}

namespace {

// Keeps what the plan asks for of one chain's stored draws, as they are made.
struct draw_keeper {
  chain_draws& chain;
  const chain_outputs_plan& plan;
  const std::string* file_name;   // of the streamed paths, or null
  double* stacked;                // this chain's first value of the stacked paths, or null
  const std::vector<int>& stats;  // the columns of chain.stats
  arma::uword rows;
  arma::uword stride;  // of a stacked path's h_t to h_{t+1}: 1 by rows, every row by columns

  void operator()(arma::uword row, const model_state& state) {
    chain.params(row, 0) = state.phi;
    chain.params(row, 1) = state.mu;
    chain.params(row, 2) = state.sigma;
    for (arma::uword j = 0; j < state.extra_parameters.n_elem; ++j) {
      chain.params(row, 3 + j) = state.extra_parameters(j);
    }
    if (file_name != nullptr) {
      if (const int error = add_path(chain.streamed, state.h)) {
        throw std::runtime_error("cannot write " + *file_name + ": " + std::strerror(error));
      }
    }
    if (plan.hold_paths) {
      chain.paths.row(row) = state.h.t();
    }
    if (stacked != nullptr) {
      if (row >= rows) {
        throw std::out_of_range("a stored draw beyond the stacked paths' rows");
      }
      if (stride == 1) {
        std::memcpy(stacked + row * state.h.n_elem, state.h.memptr(),
                    sizeof(double) * state.h.n_elem);
      } else {
        for (arma::uword t = 0; t < state.h.n_elem; ++t) {
          stacked[row + t * stride] = state.h(t);
        }
      }
    }
    for (std::size_t j = 0; j < plan.columns.size(); ++j) {
      chain.columns(row, j) = state.h(plan.columns[j]);
    }
    for (std::size_t j = 0; j < stats.size(); ++j) {
      chain.stats(row, j) = state.stats.value[static_cast<std::size_t>(stats[j])];
    }
    if (chain.last_h.n_elem > 0) {
      chain.last_h(row) = state.h(state.h.n_elem - 1);
    }
    if (plan.track_frozen) {
      observe_path(chain.frozen, state.h);
    }
  }
};

// A chain's room for what the plan keeps, and its stream started.
void make_room(chain_draws& c, const chain_outputs_plan& plan, std::size_t i, arma::uword rows,
               arma::uword T, arma::uword parameters, arma::uword stats) {
  c.seed = plan.seeds[i];
  c.params.zeros(rows, parameters);
  c.paths.zeros(plan.hold_paths ? rows : 0, plan.hold_paths ? T : 0);
  c.columns.zeros(rows, plan.columns.size());
  c.last_h.zeros(plan.horizon > 0 ? rows : 0);
  c.stats.zeros(rows, stats);
  if (!plan.path_files.empty()) {
    c.streamed =
        start_path_stream(plan.path_files[i].fd, plan.path_format, path_header(T), rows, T);
  }
}

}  // namespace

chains_outcome run_chains_with_outputs(const arma::vec& y, const sampler_settings& settings,
                                       const run_controls& controls, chain_kernel kernel,
                                       const chain_outputs_plan& plan,
                                       const progress_report& progress,
                                       const stop_request& should_stop,
                                       const returns_model* returns) {
  const std::size_t n = plan.seeds.size();
  if (!plan.path_files.empty() && plan.path_files.size() != n) {
    throw std::invalid_argument("the plan has " + std::to_string(plan.path_files.size()) +
                                " files of paths for " + std::to_string(n) + " chains");
  }
  const int32_t n_keep = compute_n_keep(controls);
  if (n_keep < 0) {
    throw std::invalid_argument("n_iter is below n_burn, so no chain can run");
  }
  const auto rows = static_cast<arma::uword>(n_keep);
  const arma::uword T = y.n_elem;
  const arma::uword parameters =
      returns != nullptr ? static_cast<arma::uword>(returns_parameter_names(*returns).size()) : 3;
  chains_outcome out;
  out.chains.resize(n);
  out.sample_stats = recorded_sample_stats(kernel, returns);
  std::vector<draw_keeper> keepers;
  keepers.reserve(n);
  std::vector<chain_task> tasks;
  for (std::size_t i = 0; i < n; ++i) {
    chain_draws& c = out.chains[i];
    make_room(c, plan, i, rows, T, parameters, out.sample_stats.size());
    const arma::uword start = plan.stacked_by_column ? i * rows : i * rows * T;
    double* const stacked =
        plan.stacked_paths == nullptr || rows == 0 ? nullptr : plan.stacked_paths + start;
    keepers.push_back({c, plan, plan.path_files.empty() ? nullptr : &plan.path_files[i].name,
                       stacked, out.sample_stats, rows, plan.stacked_by_column ? rows * n : 1});
    tasks.push_back({c.seed, draw_consumer_to(keepers[i])});
  }
  const std::vector<chain_outcome> outcomes = run_chains(
      y, settings, controls, kernel, tasks, plan.threads, should_stop, returns, progress);
  out.failure = first_failure(outcomes);
  for (std::size_t i = 0; i < n; ++i) {
    out.chains[i].health = outcomes[i].health;
    if (out.failure && outcomes[i].failure == out.failure) {
      out.failed_chain = i;
    }
    if (outcomes[i].failure && is_stop(outcomes[i].failure)) {
      out.stopped = true;
    }
  }
  return out;
}

arma::mat stacked_params(const std::vector<chain_draws>& chains) {
  arma::mat params(0, chains.empty() ? 3 : chains[0].params.n_cols);
  for (const chain_draws& c : chains) {
    params = arma::join_cols(params, c.params);
  }
  return params;
}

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
      frozen.resize(std::max<std::size_t>(frozen.size(), t), 0);
      frozen[t - 1] = 1;
    }
  }
  std::vector<arma::uword> times;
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
    paths.push_back(&c.paths);
  }
  return paths;
}

}  // namespace svmh
