// What writing the paths adds to a whole run of svmh, beside what the disk
// itself takes for the same bytes: for T = 1e3, 1e4 and 1e5 (1e7 latent
// points stored in all, so that every run takes about as long), the tool
// without paths, with CSV paths and with binary paths, on one core and on
// every processor, and dd conv=fsync of a copy of each file of paths.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_series.h"
#include "measured_run.h"

using namespace svmh;

namespace {

constexpr double stored_points = 1e7;
constexpr int runs_each = 5;  // the median of these is reported

std::string series_file_of(int32_t T) {
  const std::string path =
      "/tmp/svmh_bench_paths_y" + std::to_string(T) + "_" + std::to_string(getpid()) + ".txt";
  if (access(path.c_str(), R_OK) != 0) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (double v : bench_series(T)) {
      std::fprintf(f, "%.17g\n", v);
    }
    std::fclose(f);
  }
  return path;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

long file_bytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return -1;
  }
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// Arguments: log10 T; 0 without paths, 1 CSV paths, 2 binary paths; 1 on one
// core (taskset -c 0), 0 on every processor. Counters: dd_s, the median time
// of dd if=paths of=copy bs=1M conv=fsync (on the same cores), and the
// run's peak resident memory.
void BM_PathsCost(benchmark::State& bench) {
  int32_t T = 1;
  for (int64_t k = 0; k < bench.range(0); ++k) {
    T *= 10;
  }
  const int format = static_cast<int>(bench.range(1));
  const bool one_core = bench.range(2) == 1;
  const auto n_keep = static_cast<int32_t>(stored_points / T);
  const std::string out = "/tmp/svmh_bench_paths_out_" + std::to_string(getpid());
  std::vector<std::string> prefix;
  if (one_core) {
    prefix = {"/usr/bin/taskset", "-c", "0"};
  }
  std::vector<std::string> args = prefix;
  args.insert(args.end(), {SVMH_BINARY, "--quiet", "--iter", std::to_string(n_keep), "--burn", "0",
                           "--thin", "1", "--params-out", out + ".p"});
  if (format > 0) {
    args.insert(args.end(),
                {"--format", format == 1 ? "csv" : "binary", "--paths-out", out + ".h"});
  }
  const std::string series = series_file_of(T);
  args.push_back(series);
  std::vector<std::string> dd = prefix;
  dd.insert(dd.end(), {"/bin/dd", "if=" + out + ".h", "of=" + out + ".dd", "bs=1M", "conv=fsync"});
  for (auto _ : bench) {
    std::vector<double> seconds, dd_seconds, peaks;
    double megabytes = 0;
    for (int i = 0; i < runs_each; ++i) {
      const measured_run run = run_measured(args);
      if (!run.ok) {
        bench.SkipWithError("the measured process failed");
        break;
      }
      seconds.push_back(run.seconds);
      peaks.push_back(run.peak_megabytes);
      if (format > 0) {
        megabytes = file_bytes(out + ".h") / 1048576.0;
        const measured_run copy = run_measured(dd);
        if (!copy.ok) {
          bench.SkipWithError("dd failed");
          break;
        }
        dd_seconds.push_back(copy.seconds);
        std::remove((out + ".dd").c_str());
      }
      std::remove((out + ".h").c_str());
      std::remove((out + ".p").c_str());
    }
    if (seconds.size() < runs_each) {
      break;
    }
    bench.SetIterationTime(median(seconds));
    bench.counters["dd_s"] = median(dd_seconds);
    bench.counters["peak_MB"] = *std::max_element(peaks.begin(), peaks.end());
    bench.counters["file_MB"] = megabytes;
  }
  std::remove(series.c_str());
  const char* formats[3] = {"no paths", "csv paths", "binary paths"};
  bench.SetLabel("T = " + std::to_string(T) + ", " + std::to_string(n_keep) + " draws, " +
                 formats[format] + (one_core ? ", one core" : ", all processors"));
}

}  // namespace

BENCHMARK(BM_PathsCost)
    ->ArgsProduct({{3, 4, 5}, {0, 1, 2}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
