#ifndef SVMH_BENCH_KERNEL_TARGETS_H
#define SVMH_BENCH_KERNEL_TARGETS_H

// The kernels' benchmarks set beside their targets, from the counters of the
// runs that were made (a filtered run prints what it has).

#include <map>
#include <string>

namespace svmh {

// Each run's counters by the run's name, e.g.
// "BM_KernelEfficiency/0/1/iterations:1/manual_time".
using run_counters = std::map<std::string, std::map<std::string, double>>;

// Effective draws per second of both kernels on the four series
// (kernel_efficiency_bench.cpp).
void print_kernel_efficiency_targets(const run_counters& runs);

// The block kernel's cost per iteration against the single kernel's, and its
// speed-up on every core (kernel_cost_bench.cpp).
void print_kernel_cost_targets(const run_counters& runs);

// The models with leverage against those without, the README's fit of t
// errors with leverage and a roll's origin of it (leverage_bench.cpp).
void print_leverage_targets(const run_counters& runs);

}  // namespace svmh

#endif
