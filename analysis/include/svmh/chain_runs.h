#ifndef SVMH_CHAIN_RUNS_H
#define SVMH_CHAIN_RUNS_H

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include <svmh/returns_model.h>
#include <svmh/run_progress.h>
#include <svmh/sampler.h>

namespace svmh {

// One chain of a run of several: its seed and what takes its stored draws
// as they are made. The run's progress is reported for all chains together.
struct chain_task {
  int32_t seed = 0;
  draw_consumer consumer;  // empty: the draws are taken by no one
};

// How a chain ended.
struct chain_outcome {
  run_health health;
  std::exception_ptr failure;  // empty when it ran to its end
  bool started = false;        // false for a chain a stop came before
};

// The failure of a chain ended by a stop: asked for by the caller, or made
// by another chain's failure. Not a fault of its own.
struct chains_stopped : std::runtime_error {
  chains_stopped() : std::runtime_error("the chains were stopped") {}
};

// Asked on the calling thread every 50 ms while the chains run; true stops
// them. It may throw, which stops them too; the exception then leaves
// run_chains once every chain has ended.
using stop_request = std::function<bool()>;

// Runs each task's chain on `y` with the settings and controls, seeded by its
// task, at most `threads` chains at a time, each in a thread of its own, while
// the calling thread waits and asks `should_stop`. A chain gives the bits of
// a run alone with its seed, whatever runs beside it. When `should_stop`
// returns true or a chain fails, every chain still running ends at its next
// iteration with chains_stopped, and none starts after; the outcomes, in the
// tasks' order, say how each ended. Fewer threads than asked for, when the
// system refuses more, only make the run longer; none at all throws
// std::runtime_error. Returns when every thread has ended. With `returns`,
// `y` holds the returns themselves and each chain samples that model
// (run_returns_sampler_streamed; the kernel is the block kernel).
// `progress` hears the iterations done of every chain together, of
// tasks.size() * n_iter, on the calling thread: at most every
// progress_interval_seconds while the chains run, then once more as they end
// when the count moved since (so a run that ends whole reports its total
// exactly once, last). It may throw, which stops the chains as should_stop's
// exception does. Neither it nor the count changes a chain's draws.
std::vector<chain_outcome> run_chains(const arma::vec& y, const sampler_settings& settings,
                                      const run_controls& controls, chain_kernel kernel,
                                      const std::vector<chain_task>& tasks, int threads,
                                      const stop_request& should_stop = {},
                                      const returns_model* returns = nullptr,
                                      const progress_report& progress = {});

// Whether a chain's failure is a stop (chains_stopped) rather than a fault.
[[nodiscard]] bool is_stop(const std::exception_ptr& failure);

// The first real failure among the outcomes (a stop that a failure caused is
// not one), or an empty pointer.
std::exception_ptr first_failure(const std::vector<chain_outcome>& outcomes);

}  // namespace svmh

#endif
