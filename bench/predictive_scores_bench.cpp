// The scores of one day under the mixture of N draws' laws, as a rolling
// forecast asks for them once per origin and day ahead: the whole score_day
// and the CRPS alone (nearly all of its cost), per family, for N = 200 and
// 2000; an iteration scores one day. The draws' log-variances spread with a
// standard deviation of about 0.6, their means by 0.05, the t's degrees of
// freedom over 4 to 23 and the chi's over 1 to 4. Arg 0 is the family (0
// normal, 1 t, 2 chi_return, 3 log chi-square), arg 1 is N.

#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>

#include <svmh/predictive_scores.h>

using namespace svmh;

namespace {

predictive_mixture bench_mixture(int family, arma::uword n) {
  predictive_mixture law;
  law.family = static_cast<predictive_family>(family);
  law.mean.set_size(n);
  law.h.set_size(n);
  law.shape.set_size(n);
  for (arma::uword i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    law.h(i) = 0.85 * std::sin(1.7 * t);
    law.mean(i) = 0.07 * std::cos(2.3 * t);
    law.shape(i) =
        law.family == predictive_family::student_t ? 4 + static_cast<double>(i % 20) : 1 + (i % 4);
  }
  return law;
}

// Realised values about the middle and in both tails, one a day in turn.
constexpr double realised[] = {0.1, -1.2, 2.5, -4.0};

void BM_ScoreDay(benchmark::State& bench) {
  const predictive_mixture law =
      bench_mixture(static_cast<int>(bench.range(0)), static_cast<arma::uword>(bench.range(1)));
  std::size_t day = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(score_day(law, realised[day++ % std::size(realised)]));
  }
}

void BM_PredictiveCrps(benchmark::State& bench) {
  const predictive_mixture law =
      bench_mixture(static_cast<int>(bench.range(0)), static_cast<arma::uword>(bench.range(1)));
  std::size_t day = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(predictive_crps(law, realised[day++ % std::size(realised)]));
  }
}

BENCHMARK(BM_ScoreDay)->ArgsProduct({{0, 1, 2, 3}, {200, 2000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictiveCrps)
    ->ArgsProduct({{0, 1, 2, 3}, {200, 2000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
