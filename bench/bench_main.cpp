// Runs every benchmark, then sets each measurement beside its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "kernel_targets.h"

namespace {

// Keeps each run's time per iteration (ns) and counters, by benchmark name.
class recording_reporter : public benchmark::ConsoleReporter {
 public:
  // The base class still prints its table. The library may call this many times, so entries
  // gathers the runs, and a repeated name keeps its last run.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Runs that failed, and aggregates such as means, are not recorded, so ran() is false for a
      // benchmark that has nothing else.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) {
        continue;
      }
      // The multiplier is units per second, so a run in milliseconds gives 1e9 / 1e3 = 1e6, and
      // 2.5 ms becomes 2.5e6 ns.
      const double to_ns = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                           benchmark::GetTimeUnitMultiplier(run.time_unit);
      entry& e = entries[run.benchmark_name()];
      e.ns = run.GetAdjustedRealTime() * to_ns;
      for (const auto& [name, counter] : run.counters) {
        e.counters[name] = counter.value;
      }
    }
  }
  struct entry {
    double ns = 0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, entry> entries;
};

// Looks up with operator[], which inserts what is absent: an unknown counter reads 0, and an
// unknown run is counted by ran() from then on. So ask ran() first; this is also why the reporter
// is not const.
double counter(recording_reporter& r, const std::string& name, const std::string& c) {
  return r.entries[name].counters[c];
}

bool ran(const recording_reporter& r, const std::string& name) {
  return r.entries.count(name) != 0;
}

// Each block prints when the runs it tests for were recorded, so a filtered benchmark run gives a
// shorter summary. The names must match the library's full names, arguments and suffixes included.
void print_summary(recording_reporter& r) {
  std::printf("\nAgainst the targets\n");
  for (const char* T : {"100", "1000", "10000", "100000"}) {
    if (!ran(r, std::string("BM_SamplerIteration/") + T) || !ran(r, std::string("BM_Floor/") + T)) {
      continue;
    }
    const double sampler = counter(r, std::string("BM_SamplerIteration/") + T, "ns_per_point");
    const double floor = counter(r, std::string("BM_Floor/") + T, "ns_per_point");
    // A floor of zero prints a ratio of 0 instead of dividing by it.
    std::printf(
        "  T = %-6s sampler %6.1f ns per point, floor %6.1f ns, ratio %.2f (target <= 1.3 "
        "for T >= 1000)\n",
        T, sampler, floor, floor > 0 ? sampler / floor : 0.0);
  }
  if (ran(r, "BM_Sweep/1000") && ran(r, "BM_LiteralSweep/1000")) {
    const double ours = counter(r, "BM_Sweep/1000", "ns_per_point");
    const double literal = counter(r, "BM_LiteralSweep/1000", "ns_per_point");
    std::printf(
        "  the path sweep, T = 1000: %.1f ns per point, the literal sweep %.1f ns: %.2f x faster "
        "(target >= 2)\n",
        ours, literal, ours > 0 ? literal / ours : 0.0);
  }
  // Reads 0 if the copy did not run, so copy > 0 below serves as its ran() test and also guards
  // the divisions.
  const double copy = r.entries["BM_ContiguousCopy"].ns;
  if (ran(r, "BM_StorePathByElement") && ran(r, "BM_StorePathInBlocks") && copy > 0) {
    std::printf(
        "  storing one path of 1000 points: %.0f ns by element (%.2f x a contiguous copy), "
        "%.0f ns in blocks (%.2f x; target <= 1.2)\n",
        r.entries["BM_StorePathByElement"].ns, r.entries["BM_StorePathByElement"].ns / copy,
        r.entries["BM_StorePathInBlocks"].ns, r.entries["BM_StorePathInBlocks"].ns / copy);
  }
  if (ran(r, "BM_WriteDraws/0") && ran(r, "BM_SamplerIteration/1000")) {
    // ns per point times 1000 points times 10,000 draws, over 1e6 for ms: 20 ns per point makes
    // 200 ms.
    const double sampling_ms =
        counter(r, "BM_SamplerIteration/1000", "ns_per_point") * 1000 * 10000 / 1e6;
    std::printf(
        "  writing 10,000 x 1000 draws: csv %.0f ms, binary %.0f ms; sampling them %.0f ms "
        "(target: writing takes less)\n",
        r.entries["BM_WriteDraws/0"].ns / 1e6, r.entries["BM_WriteDraws/1"].ns / 1e6, sampling_ms);
  }
  for (const char* nlhs : {"2", "1"}) {
    const std::string name =
        std::string("BM_GatewayWholeCall/") + nlhs + "/iterations:1/manual_time";
    if (!ran(r, name)) {
      continue;
    }
    const double outputs = counter(r, name, "outputs_MB");
    // The target allows a tenth above the outputs plus 16 MB: outputs of 100 MB may peak at 126
    // MB.
    std::printf("  gateway call, %s output(s): peak %.1f MB, outputs %.1f MB, target <= %.1f MB\n",
                nlhs, counter(r, name, "peak_MB"), outputs, 1.1 * outputs + 16);
  }
  const std::string svmh_call = "BM_SvmhWholeCall/";
  // Mode 0 writes csv paths, 1 binary paths and 2 none; svmh_run(2, 1) gives
  // "BM_SvmhWholeCall/2/1/iterations:3/manual_time".
  auto svmh_run = [&](int mode, int one_core) {
    return svmh_call + std::to_string(mode) + "/" + std::to_string(one_core) +
           "/iterations:3/manual_time";
  };
  if (ran(r, svmh_run(2, 1)) && ran(r, svmh_run(2, 0))) {
    // Each peak is the larger of the one-core run and the run on every processor, so both must
    // meet the target.
    std::printf(
        "  svmh, 10,000 x 1000 draws: peak %.1f MB with csv paths, %.1f MB with binary "
        "(target < 32 MB)\n",
        std::max(counter(r, svmh_run(0, 1), "peak_MB"), counter(r, svmh_run(0, 0), "peak_MB")),
        std::max(counter(r, svmh_run(1, 1), "peak_MB"), counter(r, svmh_run(1, 0), "peak_MB")));
    for (const int one_core : {1, 0}) {
      // The run without paths is the base of both ratios.
      const double none = r.entries[svmh_run(2, one_core)].ns;
      const double csv = r.entries[svmh_run(0, one_core)].ns;
      const double binary = r.entries[svmh_run(1, one_core)].ns;
      std::printf("  %s: binary paths %.2f x the run without (target <= 1.1), csv paths %.2f x%s\n",
                  one_core ? "on one core" : "on every processor", none > 0 ? binary / none : 0.0,
                  none > 0 ? csv / none : 0.0, one_core ? " (target <= 1.5)" : "");
    }
  }
  const std::string octave = "BM_OctaveWholeCall/";
  const std::string suffix = "/iterations:1/manual_time";
  if (ran(r, octave + "0" + suffix) && ran(r, octave + "3" + suffix)) {
    // The idle session's peak is taken off the others, to compare what each call adds. With 60 MB
    // idle and 300 MB for the fill-only module, fill is 240 MB and the target for [p, h] is 1.1 *
    // 240 + 16 = 280 MB.
    const double idle = counter(r, octave + "0" + suffix, "peak_MB");
    const double fill = counter(r, octave + "1" + suffix, "peak_MB") - idle;
    const double two = counter(r, octave + "2" + suffix, "peak_MB") - idle;
    const double one = counter(r, octave + "3" + suffix, "peak_MB") - idle;
    std::printf(
        "  Octave, above an idle session (%.0f MB): fill-only module %.1f MB, "
        "[p, h] = svmh %.1f MB (target <= %.1f MB), p = svmh %.1f MB (target < 16 MB)\n",
        idle, fill, two, 1.1 * fill + 16, one);
  }
}

// The kernels' targets, from every run's counters.
void print_kernel_summary(const recording_reporter& r) {
  // Hands on the counters alone, without the times, so what the kernel summaries need must be set
  // as a counter by the benchmarks.
  svmh::run_counters runs;
  for (const auto& [name, e] : r.entries) {
    runs[name] = e.counters;
  }
  svmh::print_kernel_efficiency_targets(runs);
  svmh::print_kernel_cost_targets(runs);
  svmh::print_leverage_targets(runs);
}

// The paths' cost (paths_cost_bench.cpp): each run with paths against the run
// without plus the raw write of the same bytes with fsync plus 10%.
void print_paths_cost_summary(recording_reporter& r) {
  // log_T is the power of ten of T; format 0 is the run without paths, 1 csv and 2 binary.
  auto name = [](int log_T, int format, int one_core) {
    return "BM_PathsCost/" + std::to_string(log_T) + "/" + std::to_string(format) + "/" +
           std::to_string(one_core) + "/iterations:1/manual_time";
  };
  // The heading waits for the first pair of runs, so nothing is printed when there is none.
  bool header = false;
  for (const int log_T : {3, 4, 5}) {
    for (const int one_core : {1, 0}) {
      // Without this base run there is no target to compute, so the runs with paths are skipped
      // too.
      if (!ran(r, name(log_T, 0, one_core))) {
        continue;
      }
      const double without = r.entries[name(log_T, 0, one_core)].ns / 1e9;
      for (const int format : {1, 2}) {
        const std::string with_name = name(log_T, format, one_core);
        if (!ran(r, with_name)) {
          continue;
        }
        if (!header) {
          std::printf(
              "  paths to the disk (1e7 points stored): run without, with, dd conv=fsync of the "
              "same bytes; target: with <= without + dd + 10%% of without\n");
          header = true;
        }
        const double with = r.entries[with_name].ns / 1e9;
        const double dd = counter(r, with_name, "dd_s");
        // For a run of 10 s without paths and a dd of 2 s, the target is 10 + 2 + 1 = 13 s.
        const double target = without + dd + 0.1 * without;
        std::printf(
            "    T = 1e%d, %-7s %-16s without %6.3f s, with %6.3f s, dd %6.3f s "
            "(%4.0f MB): target <= %6.3f s %s\n",
            log_T, format == 1 ? "csv," : "binary,",
            one_core ? "one core:" : "all processors:", without, with, dd,
            counter(r, with_name, "file_MB"), target, with <= target ? "pass" : "FAIL");
      }
      // Memory is reported for T = 1e3 alone, once for each choice of processors, after both
      // formats.
      if (log_T == 3) {
        std::printf(
            "    T = 1e3, %s peak %.1f MB with csv paths, %.1f MB with binary "
            "(target < 32 MB)\n",
            one_core ? "one core:" : "all processors:", counter(r, name(3, 1, one_core), "peak_MB"),
            counter(r, name(3, 2, one_core), "peak_MB"));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argc and argv.
  benchmark::Initialize(&argc, argv);
  recording_reporter reporter;
  // Fills the reporter, which the summaries below read, so they have to come after it.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  print_kernel_summary(reporter);
  print_paths_cost_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
