// The two kernels on four series: effective draws per second of sampling time
// of phi, mu, sigma, h at the middle time ((T-1)/2, as the summary shows it)
// and the least of them over t, as medians over seeds 1001-1003; 25,000
// iterations, 5,000 burn-in, thin 1.
//
//   build/bin/svmh_bench --benchmark_filter=BM_KernelEfficiency
//
// The summary sets the block kernel's gain over the single one beside its
// target, which is read against a peer sampler's figures on the same series.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <svmh/draws_summary.h>
#include <svmh/sampler.h>
#include "bench_series.h"
#include "kernel_targets.h"

using namespace svmh;

namespace {

constexpr int n_series = 4;
constexpr int n_quantities = 5;
const char* const quantity_names[n_quantities] = {"phi", "mu", "sigma", "h_mid", "min_h"};

struct efficiency_series {
  const char* label;
  const char* file;  // in data/
  sampler_settings settings;
  bool targeted;  // whether the gain on it has a target, or is only measured
};

// The priors and starts of the published comparisons on data/sim_t1000_y.txt:
// (phi+1)/2 ~ Beta(20, 1.5), mu ~ N(0, 100), sigma^2 ~ inverse-gamma(2.5,
// rate 0.025); phi01_init 0.95, mu_init 0, sigma2_init 0.1.
sampler_settings comparison_settings() {
  sampler_settings s = bench_settings();
  s.k = 1;
  s.phi_a = 20;
  s.phi_b = 1.5;
  s.mu_mean = 0;
  s.mu_var = 100;
  s.sigma2_shape = 2.5;
  s.sigma2_rate = 0.025;
  s.phi01_init = 0.95;
  s.mu_init = 0;
  s.sigma2_init = 0.1;
  return s;
}

// data/make_bench_series.sh draws the first and the last; data/make_series.sh
// derives the DAX's.
const efficiency_series series_table[n_series] = {
    {"simulated, T = 1000 (phi 0.98)", "sim_t1000_phi098_y.txt", bench_settings(), true},
    {"simulated, T = 1000 (data/sim_t1000_y.txt)", "sim_t1000_y.txt", comparison_settings(), true},
    {"DAX, T = 1859", "dax_y.txt", bench_settings(), true},
    {"Student-t(4) shocks, T = 2000", "sim_t2000_t4_y.txt", bench_settings(), false},
};

// The block kernel's effective draws per second over the best peer's, per
// series and quantity, as the peer's comparison gives them.
const double peer_gain[n_series][n_quantities] = {
    {2.18, 2.50, 2.36, 2.32, 2.03},
    {1.62, 6.15, 1.97, 2.19, 2.22},
    {2.41, 2.30, 2.98, 2.54, 5.19},
    {1.24, 1.98, 1.42, 1.74, 0.97},
};

// The block kernel's effective draws per second over the single kernel's that
// go with peer_gain: measured with this benchmark on commit 91ab7a8, the mean
// of two runs on a shared machine with others' builds running beside it. The
// chains are the same in every run; only their timings vary (the two runs'
// ratios were within 1.5% of each other).
const double baseline_gain[n_series][n_quantities] = {
    {1.000, 0.388, 2.152, 8.591, 14.044},
    {2.417, 0.606, 3.569, 8.987, 13.312},
    {3.633, 1.817, 4.551, 7.866, 8.094},
    {0.453, 0.543, 0.637, 0.363, 12.520},
};

// The gain over the peer that every targeted quantity must reach.
constexpr double peer_target = 3.0;

arma::vec read_series(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> v;
  for (double x; in >> x;) {
    v.push_back(x);
  }
  return arma::vec(v);
}

std::vector<double> column(const arma::mat& m, arma::uword j) {
  return arma::conv_to<std::vector<double>>::from(m.col(j));
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The least effective sample size of the columns of `paths`, over a few
// threads (it is not timed, and one thread would take longer than the chain).
double least_ess(const arma::mat& paths) {
  constexpr arma::uword n_threads = 4;
  double least[n_threads];
  std::vector<std::thread> threads;
  for (arma::uword i = 0; i < n_threads; ++i) {
    threads.emplace_back([&paths, &least, i] {
      least[i] = 1e300;
      for (arma::uword t = i; t < paths.n_cols; t += n_threads) {
        least[i] = std::min(least[i], effective_sample_size(column(paths, t)));
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  return *std::min_element(least, least + n_threads);
}

std::string efficiency_run(int series, int kernel) {
  return "BM_KernelEfficiency/" + std::to_string(series) + "/" + std::to_string(kernel) +
         "/iterations:1/manual_time";
}

// Arguments: the series (its row of series_table) and the kernel (0: the
// single-point kernel, 1: the block kernel).
void BM_KernelEfficiency(benchmark::State& bench) {
  const efficiency_series& series = series_table[bench.range(0)];
  const chain_kernel kernel = bench.range(1) == 0 ? chain_kernel::single : chain_kernel::block;
  const arma::vec y = read_series(std::string(SVMH_DATA_DIR) + "/" + series.file);
  if (y.n_elem < 2) {
    bench.SkipWithError("cannot read the series");
    return;
  }
  const arma::uword middle = summary_times(y.n_elem)[1];
  for (auto _ : bench) {
    std::vector<double> per_second[n_quantities];
    double seconds_total = 0;
    for (const int32_t seed : {1001, 1002, 1003}) {
      const auto start = std::chrono::steady_clock::now();
      const sampler_result r =
          run_sampler(y, series.settings, {25000, 5000, 1, seed}, text_sink{}, {}, kernel);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds_total += seconds;
      const double least = least_ess(r.path_draws);
      const double ess[n_quantities] = {effective_sample_size(column(r.param_draws, 0)),
                                        effective_sample_size(column(r.param_draws, 1)),
                                        effective_sample_size(column(r.param_draws, 2)),
                                        effective_sample_size(column(r.path_draws, middle)), least};
      for (int q = 0; q < n_quantities; ++q) {
        per_second[q].push_back(ess[q] / seconds);
      }
    }
    bench.SetIterationTime(seconds_total / 3);
    for (int q = 0; q < n_quantities; ++q) {
      bench.counters[quantity_names[q]] = median_of(per_second[q]);
    }
  }
  bench.SetLabel(std::string(kernel == chain_kernel::single ? "single" : "block") +
                 ", ESS per second: " + series.label);
}

}  // namespace

namespace svmh {

void print_kernel_efficiency_targets(const run_counters& runs) {
  bool header = false;
  for (int s = 0; s < n_series; ++s) {
    const auto single = runs.find(efficiency_run(s, 0));
    const auto block = runs.find(efficiency_run(s, 1));
    if (single == runs.end() || block == runs.end()) {
      continue;
    }
    if (!header) {
      std::printf(
          "  the block kernel against the single one, effective draws per second (medians of "
          "seeds 1001-1003);\n  the peer's figure is the gain over the peer this ratio implies "
          "(ratio / baseline ratio x the peer's comparison):\n");
      header = true;
    }
    std::printf("    %s%s\n", series_table[s].label,
                series_table[s].targeted ? "" : " (measured, not targeted)");
    for (int q = 0; q < n_quantities; ++q) {
      const auto a = single->second.find(quantity_names[q]);
      const auto b = block->second.find(quantity_names[q]);
      if (a == single->second.end() || b == block->second.end()) {
        continue;
      }
      const double ratio = a->second > 0 ? b->second / a->second : 0.0;
      const double baseline = baseline_gain[s][q];
      const double peer = peer_gain[s][q];
      std::printf("      %-6s single %8.0f, block %8.0f: ratio %5.2f", quantity_names[q], a->second,
                  b->second, ratio);
      if (baseline <= 0) {
        std::printf(" (no baseline ratio recorded)\n");
        continue;
      }
      const double against_peer = ratio / baseline * peer;
      if (series_table[s].targeted) {
        std::printf(", target ratio %5.2f; against the peer %5.2f (target >= %.0f)\n",
                    baseline * peer_target / peer, against_peer, peer_target);
      } else {
        std::printf(", baseline %5.2f; against the peer %5.2f (measured)\n", baseline,
                    against_peer);
      }
    }
  }
}

}  // namespace svmh

BENCHMARK(BM_KernelEfficiency)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
