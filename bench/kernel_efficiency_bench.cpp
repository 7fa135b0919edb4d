// The two kernels on one simulated series (T = 1000, phi 0.95, mu -1,
// sigma 0.25, k = 1; data/sim_t1000_y.txt): effective draws per second of
// sampling time of phi, mu, sigma, h_500 and the least of them over t, as
// medians over three seeds. 25,000 iterations, 5,000 burn-in, thin 1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <svmh/draws_summary.h>
#include <svmh/sampler.h>
#include "bench_series.h"

using namespace svmh;

namespace {

arma::vec simulated_series() {
  std::ifstream in(SVMH_SIMULATED_SERIES);
  std::vector<double> v;
  for (double x; in >> x;) {
    v.push_back(x);
  }
  return arma::vec(v);
}

std::vector<double> column(const arma::mat& m, arma::uword j) {
  return arma::conv_to<std::vector<double>>::from(m.col(j));
}

double median_of_three(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[1];
}

// 0: the single-point kernel, 1: the block kernel.
void BM_KernelEfficiency(benchmark::State& bench) {
  const chain_kernel kernel = bench.range(0) == 0 ? chain_kernel::single : chain_kernel::block;
  const arma::vec y = simulated_series();
  sampler_settings settings = bench_settings();
  settings.sigma2_init = 0.1;
  const char* names[5] = {"phi", "mu", "sigma", "h_500", "min_h"};
  for (auto _ : bench) {
    std::vector<double> per_second[5];
    double seconds_total = 0;
    for (const int32_t seed : {1001, 1002, 1003}) {
      const auto start = std::chrono::steady_clock::now();
      const sampler_result r =
          run_sampler(y, settings, {25000, 5000, 1, seed}, text_sink{}, {}, kernel);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds_total += seconds;
      double least = 1e300;
      for (arma::uword t = 0; t < r.path_draws.n_cols; ++t) {
        least = std::min(least, effective_sample_size(column(r.path_draws, t)));
      }
      const double ess[5] = {effective_sample_size(column(r.param_draws, 0)),
                             effective_sample_size(column(r.param_draws, 1)),
                             effective_sample_size(column(r.param_draws, 2)),
                             effective_sample_size(column(r.path_draws, 500)), least};
      for (int q = 0; q < 5; ++q) {
        per_second[q].push_back(ess[q] / seconds);
      }
    }
    bench.SetIterationTime(seconds_total / 3);
    for (int q = 0; q < 5; ++q) {
      bench.counters[names[q]] = median_of_three(per_second[q]);
    }
  }
  bench.SetLabel(kernel == chain_kernel::single ? "single, ESS per second"
                                                : "block, ESS per second");
}

}  // namespace

BENCHMARK(BM_KernelEfficiency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
