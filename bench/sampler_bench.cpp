// The sampler against its floor, the storage of paths, and the writing of
// results, in one run:  build/bin/svmh_bench
// Whole calls of the gateway, of svmh and of the Octave module, with their
// peak resident memory, are in whole_call_bench.cpp, in the same binary.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <svmh/draws_output.h>
#include "bench_series.h"
#include "initial_path.h"
#include "iteration.h"
#include "literal_path_update.h"
#include "parameter_updates.h"
#include "path_storage.h"
#include "path_update.h"
#include "streams.h"

using namespace svmh;

namespace {

// The chain's state at the start of a run with these settings.
model_state start_state(int32_t T, const sampler_settings& s) {
  double mu_out, phi01_out, sigma2_out;
  return {s.phi01_init * 2.0 - 1.0, s.mu_init, std::sqrt(s.sigma2_init), s.sigma2_init,
          simulate_initial_path(T, s.mu_init, s.phi01_init, s.sigma2_init, mu_out, phi01_out,
                                sigma2_out, stream(0u))};
}

// What BM_PerPoint measures.
enum class measured { iteration, sweep, literal_sweep };

// Per latent point: one iteration of the chain as a run makes it (past 20
// iterations from the starting path); or the path sweep alone, ours or the
// literal one of the validation library (every term afresh at every point, the ratio
// capped, the draws where the algorithm names them), at the starting
// parameters, with the same bits.
template <measured what>
void BM_PerPoint(benchmark::State& bench) {
  const auto T = static_cast<int32_t>(bench.range(0));
  const arma::vec y = bench_series(T);
  const sampler_settings s = bench_settings();
  model_state state = start_state(T, s);
  path_sweep_workspace ws = make_path_sweep_workspace(y, s.k, state.h);
  stream rng(1u);
  auto step = [&] {
    if (what == measured::iteration) {
      run_iteration(y, s, state, rng, ws);
    } else if (what == measured::sweep) {
      update_path(y, s.k, state, rng, ws);
    } else {
      literal_update_path(y, s.k, state, rng);
    }
  };
  for (int i = 0; what == measured::iteration && i < 20; ++i) {
    step();
  }
  for (auto _ : bench) {
    step();
  }
  benchmark::DoNotOptimize(state.h.memptr());
  bench.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * T * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor of one iteration: the draws the algorithm must make (T+3 normals,
// T+1 uniforms, one gamma) on the same engine and distributions, and the
// transcendental calls no rearrangement removes (per point the exp of the
// proposal mean, the exp of the proposal's observation term, the log of the
// uniform), folded into a checksum that nothing can optimise away.
void BM_Floor(benchmark::State& bench) {
  const auto T = static_cast<int32_t>(bench.range(0));
  stream rng(1u);
  double checksum = 0;
  for (auto _ : bench) {
    double sum = draw_normal(rng);
    for (int32_t t = 0; t < T; ++t) {
      const double z = draw_normal(rng);
      const double u = draw_uniform(rng);
      sum += std::exp(-1.0 - 0.1 * z) + std::exp(0.1 * z + u) + std::log(u);
    }
    sum += draw_normal(rng) + draw_gamma(rng, T * 0.5 + 2.5, 0.1) + draw_normal(rng);
    sum += std::log(draw_uniform(rng));
    checksum += sum;
  }
  benchmark::DoNotOptimize(checksum);
  bench.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * T * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr arma::uword store_rows = 4000;
constexpr arma::uword store_T = 1000;

arma::vec store_path_values() {
  arma::vec h(store_T);
  for (arma::uword t = 0; t < store_T; ++t) {
    h(t) = std::sin(static_cast<double>(t));
  }
  return h;
}

// Storing a path as before: one checked element write per point, along a row
// of the column-major matrix.
void BM_StorePathByElement(benchmark::State& bench) {
  arma::mat paths(store_rows, store_T, arma::fill::zeros);
  const arma::vec h = store_path_values();
  arma::uword r = 0;
  for (auto _ : bench) {
    for (arma::uword t = 0; t < store_T; ++t) {
      paths(r, t) = h(t);
    }
    r = (r + 1) % store_rows;
  }
  benchmark::DoNotOptimize(paths.memptr());
}

// Storing a path now: into a block of rows written out column by column.
void BM_StorePathInBlocks(benchmark::State& bench) {
  arma::mat paths(store_rows, store_T, arma::fill::zeros);
  const arma::vec h = store_path_values();
  path_block block = make_path_block(store_T);
  arma::uword r = 0;
  for (auto _ : bench) {
    store_path(h, r, block, paths);
    r = (r + 1) % store_rows;
    if (r == 0) {
      flush_path_block(block, paths);
    }
  }
  flush_path_block(block, paths);
  benchmark::DoNotOptimize(paths.memptr());
}

// The reference: a contiguous copy of T doubles into the next row of a
// row-major buffer of the same size.
void BM_ContiguousCopy(benchmark::State& bench) {
  std::vector<double> rows(store_rows * store_T);
  const arma::vec h = store_path_values();
  arma::uword r = 0;
  for (auto _ : bench) {
    std::copy(h.begin(), h.end(), rows.begin() + static_cast<std::ptrdiff_t>(r * store_T));
    r = (r + 1) % store_rows;
  }
  benchmark::DoNotOptimize(rows.data());
}

// Writing the paths of 10,000 stored draws of 1000 points, ten million numbers.
void BM_WriteDraws(benchmark::State& bench) {
  const auto format = static_cast<draws_format>(bench.range(0));
  arma::mat draws(10000, 1000);
  stream rng(3u);
  for (double& v : draws) {
    v = draw_normal(rng) - 9.0;
  }
  char name[] = "/tmp/svmh_bench_XXXXXX";
  const int fd = mkstemp(name);
  for (auto _ : bench) {
    ::lseek(fd, 0, SEEK_SET);
    if (::ftruncate(fd, 0) != 0 || write_draws(fd, format, path_header(1000), draws) != 0) {
      bench.SkipWithError("cannot write the temporary file");
      break;
    }
  }
  ::close(fd);
  ::unlink(name);
  bench.SetLabel(format == draws_format::csv ? "csv" : "binary");
}

}  // namespace

BENCHMARK_TEMPLATE(BM_PerPoint, measured::iteration)
    ->Name("BM_SamplerIteration")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_Floor)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_PerPoint, measured::sweep)->Name("BM_Sweep")->Arg(1000);
BENCHMARK_TEMPLATE(BM_PerPoint, measured::literal_sweep)->Name("BM_LiteralSweep")->Arg(1000);
BENCHMARK(BM_StorePathByElement);
BENCHMARK(BM_StorePathInBlocks);
BENCHMARK(BM_ContiguousCopy);
BENCHMARK(BM_WriteDraws)
    ->Arg(static_cast<int>(draws_format::csv))
    ->Arg(static_cast<int>(draws_format::binary))
    ->Unit(benchmark::kMillisecond);
