#ifndef SVMH_BENCH_MEASURED_RUN_H
#define SVMH_BENCH_MEASURED_RUN_H

// A command run in a process of its own through svmh_measure, so that its
// wall time and peak resident memory are its own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace svmh {

struct measured_run {
  double seconds;
  double peak_megabytes;
  bool ok;
};

// Runs the command through svmh_measure, with its output thrown away.
inline measured_run run_measured(const std::vector<std::string>& args) {
  const std::string report = "/tmp/svmh_bench_measure_" + std::to_string(getpid());
  std::vector<std::string> full = {SVMH_MEASURE, report};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : full) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  measured_run run{0, 0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
  std::FILE* f = std::fopen(report.c_str(), "r");
  long peak_kib = 0;
  if (f == nullptr || std::fscanf(f, "%lf %ld", &run.seconds, &peak_kib) != 2) {
    run.ok = false;
  }
  if (f != nullptr) {
    std::fclose(f);
  }
  std::remove(report.c_str());
  run.peak_megabytes = peak_kib / 1024.0;
  return run;
}

}  // namespace svmh

#endif
