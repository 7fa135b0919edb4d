#include <svmh/chain_runs.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <svmh/task_threads.h>

namespace svmh {

namespace {

// A chain's iterations done, on a cache line of its own, so that the chains'
// stores do not slow one another.
struct alignas(64) iteration_count {
  std::atomic<int64_t> done{0};
};

// A fit's progress over every chain, reported from the calling thread at most
// every progress_interval_seconds, and once more when the chains end if the
// count moved since; each report's count is at least the one before.
struct progress_watch {
  const progress_report& report;
  std::vector<iteration_count> counts;
  std::size_t total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double last_report = 0;
  std::size_t shown = 0;

  void show(bool at_end) {
    if (!report) {
      return;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!at_end && elapsed.count() - last_report < progress_interval_seconds) {
      return;
    }
    std::size_t done = 0;
    for (const iteration_count& c : counts) {
      done += static_cast<std::size_t>(c.done.load(std::memory_order_relaxed));
    }
    if (done != shown) {
      shown = done;
      last_report = elapsed.count();
      report(done, total, elapsed.count());
    }
  }
};

// Holds references, so it must not outlive the call of run_chains that makes it.
struct run_inputs {
  const arma::vec& y;
  const sampler_settings& settings;
  const run_controls& controls;
  chain_kernel kernel;
  const std::vector<chain_task>& tasks;
  const returns_model* returns;
};

void run_one_chain(const run_inputs& in, std::size_t i, chain_outcome& outcome,
                   std::atomic<bool>& stop, std::atomic<int64_t>& iterations) {
  run_controls controls = in.controls;
  controls.seed = in.tasks[i].seed;
  // Looks at the flag once an iteration; it draws nothing, so the chain is
  // the chain of its seed until the moment it stops.
  auto check = [&stop] {
    if (stop.load(std::memory_order_relaxed)) {
      throw chains_stopped();
    }
  };
  iteration_hook hook = iteration_hook_to(check);
  hook.iterations = &iterations;
  outcome.started = true;
  try {
    outcome.health = in.returns != nullptr
                         ? run_returns_sampler_streamed(in.y, *in.returns, in.settings, controls,
                                                        text_sink{}, hook, in.tasks[i].consumer)
                         : run_sampler_streamed(in.y, in.settings, controls, text_sink{}, hook,
                                                in.tasks[i].consumer, in.kernel);
  } catch (...) {
    outcome.failure = std::current_exception();
    stop = true;  // the run has failed, or was stopped: the others need not go on
  }
}

}  // namespace

std::vector<chain_outcome> run_chains(const arma::vec& y, const sampler_settings& settings,
                                      const run_controls& controls, chain_kernel kernel,
                                      const std::vector<chain_task>& tasks, int threads,
                                      const stop_request& should_stop, const returns_model* returns,
                                      const progress_report& progress) {
  std::vector<chain_outcome> outcomes(tasks.size());
  const run_inputs in{y, settings, controls, kernel, tasks, returns};
  progress_watch watch{progress, std::vector<iteration_count>(tasks.size()),
                       tasks.size() * static_cast<std::size_t>(std::max(controls.n_iter, 0))};
  std::vector<char> started;
  run_tasks(
      tasks.size(), threads,
      [&](std::size_t i, std::atomic<bool>& stop) {
        run_one_chain(in, i, outcomes[i], stop, watch.counts[i].done);
      },
      [&] {
        watch.show(false);
        return should_stop && should_stop();
      },
      started, "the chains");
  watch.show(true);
  for (chain_outcome& o : outcomes) {
    if (!o.started) {
      o.failure = std::make_exception_ptr(chains_stopped());
    }
  }
  return outcomes;
}

// Rethrowing is how the type of a held exception is found; the pointer must not be null.
bool is_stop(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const chains_stopped&) {
    return true;
  } catch (...) {
    return false;
  }
}

// First by chain number, not by time. If the first chain was stopped and the third failed, the
// third's failure is returned; with stops alone, the result is null.
std::exception_ptr first_failure(const std::vector<chain_outcome>& outcomes) {
  for (const chain_outcome& o : outcomes) {
    if (o.failure && !is_stop(o.failure)) {
      return o.failure;
    }
  }
  return {};
}

}  // namespace svmh
