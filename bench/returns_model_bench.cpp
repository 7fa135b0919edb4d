// The models on the returns on the simulated series data/sim_returns_t.csv
// (T = 2000, Student-t errors with nu = 6, an AR(1) mean, 25 missing days):
// effective draws per second of sampling time of every parameter, of h_1000
// and of the least of them over t, as medians over three seeds; 25,000
// iterations, 5,000 burn-in, thin 1. Arg 0 fits normal errors, 1 t errors,
// 2 t errors with leverage, each with the AR(1) mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <svmh/draws_summary.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/starting_values.h>
#include <svmh/table_input.h>
#include "bench_series.h"

using namespace svmh;

namespace {

std::vector<double> column_of(const arma::mat& m, arma::uword j) {
  return arma::conv_to<std::vector<double>>::from(m.col(j));
}

double median_of_three(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[1];
}

void BM_ReturnsModelEfficiency(benchmark::State& bench) {
  const series_input in = read_series_input(SVMH_SIMULATED_RETURNS, {"r", "", true});
  model_spec choice;
  choice.on_returns = true;
  choice.tails = bench.range(0) == 0 ? return_errors::normal : return_errors::student_t;
  choice.leverage = bench.range(0) == 2;
  choice.mean = return_mean::ar1;
  const returns_design design = make_returns_design(in.values, choice);
  sampler_settings settings = bench_settings();
  const arma::vec observed = design.returns.elem(arma::find_finite(design.returns));
  settings.mu_init = mu_init_from_series(log_squared_returns(observed), settings.k);
  std::vector<std::string> names = returns_parameter_names(design.model);
  const std::size_t n_params = names.size();
  names.emplace_back("h_1000");
  names.emplace_back("min_h");
  for (auto _ : bench) {
    std::vector<std::vector<double>> per_second(names.size());
    double seconds_total = 0;
    for (const int32_t seed : {1001, 1002, 1003}) {
      const auto start = std::chrono::steady_clock::now();
      const sampler_result r = run_returns_sampler(design.returns, design.model, settings,
                                                   {25000, 5000, 1, seed}, text_sink{});
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds_total += seconds;
      std::vector<double> ess;
      for (std::size_t j = 0; j < n_params; ++j) {
        ess.push_back(effective_sample_size(column_of(r.param_draws, j)));
      }
      double least = 1e300;
      for (arma::uword t = 0; t < r.path_draws.n_cols; ++t) {
        least = std::min(least, effective_sample_size(column_of(r.path_draws, t)));
      }
      ess.push_back(effective_sample_size(column_of(r.path_draws, 999)));
      ess.push_back(least);
      for (std::size_t q = 0; q < ess.size(); ++q) {
        per_second[q].push_back(ess[q] / seconds);
      }
    }
    bench.SetIterationTime(seconds_total / 3);
    for (std::size_t q = 0; q < names.size(); ++q) {
      bench.counters[names[q]] = median_of_three(per_second[q]);
    }
  }
  const char* const labels[] = {"normal errors, AR(1) mean, ESS per second",
                                "t errors, AR(1) mean, ESS per second",
                                "t errors, leverage, AR(1) mean, ESS per second"};
  bench.SetLabel(labels[bench.range(0)]);
}

}  // namespace

BENCHMARK(BM_ReturnsModelEfficiency)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
