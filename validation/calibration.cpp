/*
 * Simulation-based calibration of the samplers. Each replication draws true values from the prior,
 * simulates a series from them, runs the chain on it and counts the stored draws below each true
 * value. If the chain has the right posterior, these ranks are uniform, which a chi-square over
 * equal bins measures. Replications run on several threads, each writing only its own slots, and
 * are binned after all threads have joined. Names, true values and ranks are matched by position
 * alone, so ranked_names and truth_of must keep the same order.
 */
#include "calibration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include <boost/math/distributions/chi_squared.hpp>

#include "model_simulation.h"
#include "streams.h"

namespace svmh {

namespace {

// Quantities ranked: phi, mu, sigma and the path at its start, middle and
// end; with a model of the returns also nu, rho and each beta_j.
std::vector<std::string> ranked_names(const calibration_design& d) {
  std::vector<std::string> names = {
      "phi", "mu", "sigma", "h_0", "h_" + std::to_string(d.T / 2), "h_" + std::to_string(d.T - 1)};
  if (d.returns) {
    const std::vector<std::string> all = returns_parameter_names(*d.returns);
    // The first three names are skipped because the list already starts with phi, mu and sigma.
    names.insert(names.end(), all.begin() + 3, all.end());
  }
  return names;
}

// Path points and betas match no name here, so they are always ranked.
bool is_held_parameter(const held_parameters& held, const std::string& name) {
  return (name == "phi" && held.phi) || (name == "mu" && held.mu) ||
         (name == "sigma" && held.sigma) || (name == "nu" && held.nu) ||
         (name == "rho" && held.rho);
}

// The true values in the order of ranked_names, and the column of each in
// the run's parameter draws (-1: the path at the time given).
struct ranked_truth {
  std::vector<double> values;
  std::vector<int> columns;
  std::vector<int32_t> times;
};

ranked_truth truth_of(const calibration_design& d, const model_parameters& p, const arma::vec& h,
                      const returns_parameters& rp) {
  ranked_truth t;
  t.values = {p.phi, p.mu, std::sqrt(p.sigma2), h(0), h(d.T / 2), h(d.T - 1)};
  t.columns = {0, 1, 2, -1, -1, -1};
  t.times = {0, 0, 0, 0, d.T / 2, d.T - 1};
  // Optional parameters take the next free column, so a column depends on which ones the model
  // has. With nu, rho and two betas they are 3, 4, 5 and 6; without nu, rho moves to 3.
  int column = 3;
  if (d.returns && d.returns->errors == return_errors::student_t) {
    t.values.push_back(rp.nu);
    t.columns.push_back(column++);
    t.times.push_back(0);
  }
  if (d.returns && d.returns->leverage) {
    t.values.push_back(rp.rho);
    t.columns.push_back(column++);
    t.times.push_back(0);
  }
  for (arma::uword j = 0; j < rp.beta.n_elem; ++j) {
    t.values.push_back(rp.beta(j));
    t.columns.push_back(column++);
    t.times.push_back(0);
  }
  return t;
}

// The ranks of one replication's true values among its stored draws.
std::vector<int> rank_one(const calibration_design& d, int32_t replication) {
  // The seed depends on the replication's index, not on the thread that runs it, so the results
  // are the same for any number of threads.
  stream rng(d.seed + 7919u * static_cast<uint32_t>(replication));
  const model_parameters truth = draw_from_prior(d.settings, rng);
  returns_parameters rp;
  arma::vec h, series;
  std::optional<returns_model> model = d.returns;
  if (d.returns) {
    rp = draw_returns_prior(*d.returns, d.T, rng, d.settings.held);
    path_and_returns data =
        simulate_path_and_returns(d.T, truth, *d.returns, rp, d.missing, rng, d.mean_lags);
    h = std::move(data.h);
    series = std::move(data.r);
    if (d.mean_lags > 0) {
      // The lagged design is built from the simulated series before that series is replaced. The
      // sampler then gets the new series together with the model that belongs to it, while
      // d.returns stays as it was.
      lagged_series lagged = lagged_design(series, *d.returns, d.mean_lags);
      series = std::move(lagged.r);
      model = std::move(lagged.model);
    }
  } else {
    h = simulate_path(d.T, truth, rng);
    series = simulate_observations(h, d.settings.k, rng);
  }
  // The length leaves exactly n_draws after burn-in and thinning: 1000 + 5 * 99 = 1495 iterations
  // for 99 draws. The chain's seed is the next value of the stream that made the data.
  const run_controls controls{d.n_burn + d.n_thin * d.n_draws, d.n_burn, d.n_thin,
                              static_cast<int32_t>(rng())};
  auto quiet = [](const char*) {};
  const sampler_result r =
      d.returns ? run_returns_sampler(series, *model, d.settings, controls, text_sink_to(quiet))
                : run_sampler(series, d.settings, controls, text_sink_to(quiet), {}, d.kernel);
  const ranked_truth t = truth_of(d, truth, h, rp);
  std::vector<int> ranks;
  for (std::size_t q = 0; q < t.values.size(); ++q) {
    int below = 0;
    for (int32_t i = 0; i < d.n_draws; ++i) {
      const double draw =
          t.columns[q] >= 0 ? r.param_draws(i, t.columns[q]) : r.path_draws(i, t.times[q]);
      // The comparison is strict, so a tie does not count, and the rank runs from 0 to n_draws.
      below += draw < t.values[q] ? 1 : 0;
    }
    ranks.push_back(below);
  }
  return ranks;
}

}  // namespace

std::vector<rank_histogram> run_calibration(const calibration_design& d) {
  // There are n_draws + 1 possible ranks, and each bin must hold equally many. With 99 draws and
  // 30 bins, per_bin would be 3 and rank 99 would land in bin 33, past the end.
  if ((d.n_draws + 1) % d.bins != 0) {
    throw std::invalid_argument("calibration: bins must divide n_draws + 1");
  }
  std::vector<std::vector<int>> ranks(static_cast<std::size_t>(d.replications));
  auto work = [&](int worker) {
    // Workers step through the indices by the number of threads: of three, worker 1 takes 1, 4, 7
    // and so on. No two write the same slot and the outer vector never grows, so no lock is
    // needed.
    for (int32_t i = worker; i < d.replications; i += d.threads) {
      ranks[static_cast<std::size_t>(i)] = rank_one(d, i);
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < d.threads; ++w) {
    workers.emplace_back(work, w);
  }
  for (std::thread& t : workers) {
    t.join();
  }

  const int per_bin = (d.n_draws + 1) / d.bins;
  const double expected = static_cast<double>(d.replications) / d.bins;
  std::vector<rank_histogram> histograms;
  const std::vector<std::string> names = ranked_names(d);
  for (std::size_t q = 0; q < names.size(); ++q) {
    if (is_held_parameter(d.settings.held, names[q])) {
      continue;  // every draw is the true value: no rank to spread
    }
    rank_histogram hist{names[q], std::vector<int>(static_cast<std::size_t>(d.bins)), 0};
    for (const auto& r : ranks) {
      // With 99 draws and 20 bins, per_bin is 5: rank 37 goes to bin 7 and the top rank, 99, to
      // bin 19.
      ++hist.counts[static_cast<std::size_t>(r[q] / per_bin)];
    }
    for (int c : hist.counts) {
      hist.chi_square += (c - expected) * (c - expected) / expected;
    }
    histograms.push_back(hist);
  }
  return histograms;
}

// The bins' counts have a fixed sum, hence bins - 1 degrees of freedom. The family's error
// probability is split evenly over the histograms: 0.001 over 8 takes the quantile at 0.999875.
double calibration_threshold(std::size_t n_histograms, int bins, double family_alpha) {
  const boost::math::chi_squared law(bins - 1);
  return boost::math::quantile(law, 1 - family_alpha / static_cast<double>(n_histograms));
}

}  // namespace svmh
