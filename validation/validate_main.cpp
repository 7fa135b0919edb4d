// svmh_validate: the joint-distribution check and simulation-based
// calibration, with their statistics printed and the rank histograms drawn.
//
//   svmh_validate [--long] [--plots DIR] [--threads N] [--kernel single|block]
//   svmh_validate [--long] [--plots DIR] [--threads N] --returns
//   svmh_validate [--long] [--plots DIR] [--threads N] --choices
// --returns checks the models on the returns instead; --choices the gamma law
// of sigma2 and the held parameters.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <svmh/message_text.h>
#include "designs.h"
#include "rank_plots.h"

using namespace svmh;

namespace {

// Runs all designs in one call, so a single threshold applies to every statistic printed, and
// returns true only if each one stays below it.
bool report_joint(const std::vector<joint_design>& designs) {
  bool passed = true;
  const joint_report report = run_joint_distribution_checks(designs, validation_alpha);
  const double threshold = report.threshold;
  std::printf("Joint-distribution check: %zu designs, |z| must stay below %.2f\n", designs.size(),
              threshold);
  for (std::size_t i = 0; i < designs.size(); ++i) {
    std::printf("  %s, T = %d, %lld iterations\n", designs[i].name.c_str(), designs[i].T,
                static_cast<long long>(designs[i].iterations));
    for (const moment_check& c : report.checks[i]) {
      // A NaN z compares false and so counts as a failure; large negative values fail through the
      // absolute value.
      const bool ok = std::fabs(c.z) < threshold;
      passed = passed && ok;
      std::printf("    %-22s chain %12.6g  prior %12.6g  z %7.2f%s\n", c.name.c_str(), c.chain,
                  c.prior, c.z, ok ? "" : "  FAILED");
    }
  }
  return passed;
}

void plot_histograms(const calibration_design& d, const std::vector<rank_histogram>& hists,
                     const std::string& dir) {
  // Plotting problems go to standard error only and leave the check's verdict as it was.
  for (const std::string& problem : plot_rank_histograms(d, hists, dir)) {
    std::fprintf(stderr, "svmh_validate: %s\n", printable_text(problem).c_str());
  }
}

bool report_calibration(const calibration_design& d, const std::string& plots) {
  const std::vector<rank_histogram> hists = run_calibration(d);
  // The threshold depends on how many histograms are tested together as well as on the bins. Each
  // statistic has one degree of freedom fewer than its bins, so 20 bins give 19.
  const double threshold = calibration_threshold(hists.size(), d.bins, validation_alpha);
  std::printf(
      "Simulation-based calibration: %s, %d replications, %d draws each (burn-in %d, "
      "thinning %d); chi-square with %d degrees of freedom must stay below %.2f\n",
      d.name.c_str(), d.replications, d.n_draws, d.n_burn, d.n_thin, d.bins - 1, threshold);
  bool passed = true;
  for (const rank_histogram& h : hists) {
    const bool ok = h.chi_square < threshold;
    // Failures accumulate without leaving the loop, so every histogram's counts are still printed.
    passed = passed && ok;
    std::printf("  %-8s chi-square %7.2f  counts", h.name.c_str(), h.chi_square);
    for (int c : h.counts) {
      std::printf(" %d", c);
    }
    std::printf("%s\n", ok ? "" : "  FAILED");
  }
  if (!plots.empty()) {
    plot_histograms(d, hists, plots);
  }
  return passed;
}

}  // namespace

// Parses the options, runs the joint check and then calibration for the chosen family of designs,
// and turns the combined verdict into the exit status: 0 when all pass, 1 when a check fails, 2
// for bad usage.
int main(int argc, char** argv) {
  bool long_run = false;
  bool returns = false;
  bool choices = false;
  chain_kernel kernel = chain_kernel::single;
  std::string plots;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--long") {
      long_run = true;
    } else if (arg == "--returns") {
      returns = true;
    } else if (arg == "--choices") {
      choices = true;
    } else if (arg == "--plots" && i + 1 < argc) {
      // Options with a value test i + 1 < argc first, so one given last without its value falls
      // through to the usage message.
      plots = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which the floor turns into 1, as it does
      // negative counts.
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--kernel" && i + 1 < argc &&
               (std::string(argv[i + 1]) == "single" || std::string(argv[i + 1]) == "block")) {
      // The condition has already limited the value to the two names, so anything but block here
      // is single; another name ends in the usage message.
      kernel = std::string(argv[++i]) == "block" ? chain_kernel::block : chain_kernel::single;
    } else {
      std::fprintf(stderr,
                   "usage: svmh_validate [--long] [--plots DIR] [--threads N] "
                   "[--kernel single|block]\n"
                   "       svmh_validate [--long] [--plots DIR] [--threads N] --returns\n"
                   "       svmh_validate [--long] [--plots DIR] [--threads N] --choices\n");
      return 2;
    }
  }
  // When both flags are given, choices wins. The kernel option plays no part in this branch, as
  // these designs are built without it.
  if (returns || choices) {
    const bool joint =
        report_joint(choices ? choice_joint_designs(long_run) : returns_joint_designs(long_run));
    bool calibration = true;
    for (const calibration_design& d : choices ? choice_calibration_designs(long_run, threads)
                                               : returns_calibration_designs(long_run, threads)) {
      // The call stands before the && so that it runs even after an earlier design has failed; the
      // other way round, the first failure would skip the remaining reports.
      calibration = report_calibration(d, plots) && calibration;
    }
    std::printf("%s\n", joint && calibration ? "all checks passed" : "SOME CHECKS FAILED");
    return joint && calibration ? 0 : 1;
  }
  // Both results are computed in their own statements before being combined, so a failed joint
  // check still lets calibration run and print. The thread count goes only to the calibration
  // design.
  const bool joint = report_joint(joint_designs(long_run, kernel));
  const bool calibration =
      report_calibration(calibration_design_for(long_run, threads, kernel), plots);
  std::printf("%s\n", joint && calibration ? "all checks passed" : "SOME CHECKS FAILED");
  return joint && calibration ? 0 : 1;
}
