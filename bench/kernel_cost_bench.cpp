// What an iteration of each kernel costs, without paths: on one core at
// T = 1e3, 1e4 and 1e5, and the block kernel's on one and on eight threads at
// T = 1e6, with the draws of both compared bit for bit.
//
//   build/bin/svmh_bench --benchmark_filter='BM_KernelIterationCost|BM_LongChainThreads'
//
// An iteration is timed from the chain's first draw to its last, so the
// starting path and the series' setup are left out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <svmh/sampler.h>
#include "bench_series.h"
#include "kernel_targets.h"

using namespace svmh;

namespace {

using bench_clock = std::chrono::steady_clock;

struct timed_chain {
  double seconds_per_iteration = 0;  // between the first draw and the last
  arma::mat params;                  // n_iter x 3: phi, mu, sigma (kept on request)
  arma::vec last_path;               // the path after the last iteration (kept on request)
};

// A chain of n_iter iterations, every one a draw handed to a consumer that
// stores nothing unless `keep` says so, timed from draw `first` (0-based,
// first < n_iter - 1) to the last.
timed_chain run_timed(const arma::vec& y, chain_kernel kernel, int32_t n_iter, int32_t threads,
                      bool keep, int32_t first = 0) {
  timed_chain c;
  if (keep) {
    c.params.set_size(static_cast<arma::uword>(n_iter), 3);
  }
  const auto last = static_cast<arma::uword>(n_iter - 1);
  bench_clock::time_point first_at, last_at;
  const auto first_row = static_cast<arma::uword>(first);
  auto take = [&](arma::uword row, const model_state& state) {
    if (row == first_row) {
      first_at = bench_clock::now();
    } else if (row == last) {
      last_at = bench_clock::now();
    }
    if (keep) {
      c.params(row, 0) = state.phi;
      c.params(row, 1) = state.mu;
      c.params(row, 2) = state.sigma;
      if (row == last) {
        c.last_path = state.h;
      }
    }
  };
  run_controls controls{n_iter, 0, 1, 1};
  controls.threads = threads;
  run_sampler_streamed(y, bench_settings(), controls, text_sink{}, {}, draw_consumer_to(take),
                       kernel);
  c.seconds_per_iteration = std::chrono::duration<double>(last_at - first_at).count() /
                            static_cast<double>(last - first_row);
  return c;
}

bool same_bits(const arma::mat& a, const arma::mat& b) {
  return a.n_rows == b.n_rows && a.n_cols == b.n_cols &&
         std::memcmp(a.memptr(), b.memptr(), a.n_elem * sizeof(double)) == 0;
}

// Arguments: the kernel (0: single, 1: block) and T.
void BM_KernelIterationCost(benchmark::State& bench) {
  const chain_kernel kernel = bench.range(0) == 0 ? chain_kernel::single : chain_kernel::block;
  const auto T = static_cast<int32_t>(bench.range(1));
  const arma::vec y = bench_series(T);
  const int32_t n_iter = std::max<int32_t>(10, 4000000 / T);
  double seconds = 0;
  int64_t iterations = 0;
  for (auto _ : bench) {
    const double s = run_timed(y, kernel, n_iter, 1, false).seconds_per_iteration;
    bench.SetIterationTime(s * (n_iter - 1));
    seconds += s * (n_iter - 1);
    iterations += n_iter - 1;
  }
  bench.counters["us_per_iteration"] = seconds / static_cast<double>(iterations) * 1e6;
  bench.SetLabel(kernel == chain_kernel::single ? "single" : "block");
}

constexpr int32_t long_T = 1000000;
constexpr int32_t many_threads = 8;
// The chains run 16 iterations and are timed from the sixth draw on: the
// first iterations, far from the posterior, are not what a long run costs.
constexpr int32_t long_iterations = 16;
constexpr int32_t long_warm_up = 5;

// The block kernel at T = 1e6 on one thread and on many_threads: the faster
// of two chains each, and whether both counts give the same
// parameter draws and the same last path, bit for bit.
void BM_LongChainThreads(benchmark::State& bench) {
  const arma::vec y = bench_series(long_T);
  for (auto _ : bench) {
    double seconds[2] = {1e300, 1e300};
    timed_chain chains[2];
    double total = 0;
    for (int repeat = 0; repeat < 2; ++repeat) {
      for (int i = 0; i < 2; ++i) {
        chains[i] = run_timed(y, chain_kernel::block, long_iterations, i == 0 ? 1 : many_threads,
                              true, long_warm_up);
        seconds[i] = std::min(seconds[i], chains[i].seconds_per_iteration);
        total += chains[i].seconds_per_iteration * (long_iterations - 1 - long_warm_up);
      }
    }
    bench.SetIterationTime(total);
    bench.counters["ms_per_iteration_1"] = seconds[0] * 1e3;
    bench.counters["ms_per_iteration_many"] = seconds[1] * 1e3;
    bench.counters["threads"] = many_threads;
    bench.counters["identical"] = same_bits(chains[0].params, chains[1].params) &&
                                  same_bits(chains[0].last_path, chains[1].last_path);
  }
}

const double* find_counter(const run_counters& runs, const std::string& run,
                           const std::string& name) {
  const auto r = runs.find(run);
  if (r == runs.end()) {
    return nullptr;
  }
  const auto c = r->second.find(name);
  return c == r->second.end() ? nullptr : &c->second;
}

}  // namespace

namespace svmh {

void print_kernel_cost_targets(const run_counters& runs) {
  bool header = false;
  for (const char* T : {"1000", "10000", "100000"}) {
    const std::string suffix = std::string("/") + T + "/manual_time";
    const double* single =
        find_counter(runs, "BM_KernelIterationCost/0" + suffix, "us_per_iteration");
    const double* block =
        find_counter(runs, "BM_KernelIterationCost/1" + suffix, "us_per_iteration");
    if (single == nullptr || block == nullptr) {
      continue;
    }
    if (!header) {
      std::printf(
          "  an iteration of the block kernel over one of the single kernel, one core, "
          "no paths:\n");
      header = true;
    }
    std::printf("    T = %-6s single %9.1f us, block %9.1f us: %.2f x (target <= 2)\n", T, *single,
                *block, *single > 0 ? *block / *single : 0.0);
  }
  const std::string long_chain = "BM_LongChainThreads/iterations:1/manual_time";
  const double* one = find_counter(runs, long_chain, "ms_per_iteration_1");
  const double* many = find_counter(runs, long_chain, "ms_per_iteration_many");
  const double* threads = find_counter(runs, long_chain, "threads");
  const double* identical = find_counter(runs, long_chain, "identical");
  if (one != nullptr && many != nullptr && threads != nullptr && identical != nullptr) {
    std::printf(
        "  the block kernel, T = 1e6, one chain: %.0f ms per iteration on 1 thread, %.0f ms on "
        "%.0f: %.2f x faster (target >= 5);\n    the draws on 1 and %.0f threads: %s\n",
        *one, *many, *threads, *many > 0 ? *one / *many : 0.0, *threads,
        *identical != 0 ? "identical, bit for bit" : "DIFFERENT (they must be identical)");
  }
}

}  // namespace svmh

BENCHMARK(BM_KernelIterationCost)
    ->ArgsProduct({{0, 1}, {1000, 10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongChainThreads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
