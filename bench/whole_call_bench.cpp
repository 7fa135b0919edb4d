// Whole calls, each in a process of its own so that its peak resident memory
// is its own: the gateway through the stand-in host, the svmh tool, and the
// Octave module beside a module that only fills outputs of the same size.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_series.h"
#include "measured_run.h"

using namespace svmh;

namespace {

constexpr int32_t call_T = 1000;
constexpr int32_t call_n_keep = 10000;  // 10,000 iterations, all stored

double output_megabytes(bool paths) {
  return 8.0 * call_n_keep * (3 + (paths ? call_T : 0)) / (1 << 20);
}

void report(benchmark::State& bench, const measured_run& run, double outputs_mb) {
  if (!run.ok) {
    bench.SkipWithError("the measured process failed");
    return;
  }
  bench.SetIterationTime(run.seconds);
  bench.counters["peak_MB"] = run.peak_megabytes;
  bench.counters["outputs_MB"] = outputs_mb;
}

std::string series_file() {
  static const std::string name = [] {
    const std::string path = "/tmp/svmh_bench_series_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (double v : bench_series(call_T)) {
      std::fprintf(f, "%.17g\n", v);
    }
    std::fclose(f);
    return path;
  }();
  return name;
}

void BM_GatewayWholeCall(benchmark::State& bench) {
  const auto nlhs = std::to_string(bench.range(0));
  for (auto _ : bench) {
    report(bench,
           run_measured({SVMH_GATEWAY_CALL, SVMH_STANDIN_MODULE, std::to_string(call_T),
                         std::to_string(call_n_keep), "0", "1", nlhs}),
           output_megabytes(bench.range(0) == 2));
  }
}

// svmh storing call_n_keep draws: 0 with CSV paths, 1 with binary paths, 2
// without paths; on one core (taskset -c 0) when the second argument is 1, on
// every processor when it is 0. The paths are written as they are made, so
// the peak does not grow with n_keep.
void BM_SvmhWholeCall(benchmark::State& bench) {
  const int mode = static_cast<int>(bench.range(0));
  const bool one_core = bench.range(1) == 1;
  const char* labels[3] = {"csv paths", "binary paths", "no paths"};
  const std::string out = "/tmp/svmh_bench_out_" + std::to_string(getpid());
  std::vector<std::string> args = {SVMH_BINARY,    "--quiet", "--iter", std::to_string(call_n_keep),
                                   "--burn",       "0",       "--thin", "1",
                                   "--params-out", out + ".p"};
  if (one_core) {
    args.insert(args.begin(), {"/usr/bin/taskset", "-c", "0"});
  }
  if (mode < 2) {
    args.insert(args.end(), {"--format", mode == 0 ? "csv" : "binary", "--paths-out", out + ".h"});
  }
  args.push_back(series_file());
  for (auto _ : bench) {
    report(bench, run_measured(args), output_megabytes(mode < 2));
  }
  std::remove((out + ".p").c_str());
  std::remove((out + ".h").c_str());
  bench.SetLabel(std::string(labels[mode]) + (one_core ? ", one core" : ", all processors"));
}

#ifdef SVMH_OCTAVE_MODULE_DIR
// 0: an idle session; 1: the fill-only module; 2: svmh with two outputs;
// 3: svmh with one output.
void BM_OctaveWholeCall(benchmark::State& bench) {
  const char* labels[4] = {"idle session", "fill-only module", "[p, h] = svmh(...)",
                           "p = svmh(...)"};
  const std::string n = std::to_string(call_n_keep), T = std::to_string(call_T);
  const std::string calls[4] = {"1;", "[p, h] = fill_only(" + n + ", " + T + ");",
                                "y = load('" + series_file() +
                                    "'); s = svmh_settings(); "
                                    "[p, h] = svmh(y, s, " +
                                    n + ", 0, 1, 1);",
                                "y = load('" + series_file() +
                                    "'); s = svmh_settings(); "
                                    "p = svmh(y, s, " +
                                    n + ", 0, 1, 1);"};
  const auto mode = static_cast<std::size_t>(bench.range(0));
  for (auto _ : bench) {
    report(bench,
           run_measured(
               {SVMH_OCTAVE_CLI, "-q", "--no-init-file", "--no-site-file", "--eval",
                "addpath('" SVMH_OCTAVE_MODULE_DIR "', '" SVMH_FILL_ONLY_DIR "'); " + calls[mode]}),
           mode == 0 ? 0.0 : output_megabytes(mode != 3));
  }
  bench.SetLabel(labels[mode]);
}
BENCHMARK(BM_OctaveWholeCall)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_GatewayWholeCall)
    ->Arg(2)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvmhWholeCall)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
