/*
 * Runs a set of chains as tasks on threads and reports how each one ended, without letting a
 * chain's exception leave its task. The chains share the inputs and one stop flag, which a failing
 * chain sets and every running chain looks at. is_stop and first_failure then tell real failures
 * from chains that were merely told to stop.
 */
#include <svmh/chain_runs.h>

#include <atomic>

#include <svmh/task_threads.h>

namespace svmh {

namespace {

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
                   std::atomic<bool>& stop) {
  // A copy of its own, because the chains share in.controls and differ in the seed.
  run_controls controls = in.controls;
  controls.seed = in.tasks[i].seed;
  // Looks at the flag once an iteration; it draws nothing, so the chain is
  // the chain of its seed until the moment it stops.
  auto check = [&stop] {
    // Relaxed order is enough: the flag only says to stop and announces no other data.
    if (stop.load(std::memory_order_relaxed)) {
      throw chains_stopped();
    }
  };
  // Set before anything can throw, so that run_chains can tell a chain that failed from one that
  // never began.
  outcome.started = true;
  try {
    outcome.health =
        in.returns != nullptr
            ? run_returns_sampler_streamed(in.y, *in.returns, in.settings, controls,
                                           in.tasks[i].sink, iteration_hook_to(check),
                                           in.tasks[i].consumer)
            : run_sampler_streamed(in.y, in.settings, controls, in.tasks[i].sink,
                                   iteration_hook_to(check), in.tasks[i].consumer, in.kernel);
  } catch (...) {
    outcome.failure = std::current_exception();
    stop = true;  // the run has failed, or was stopped: the others need not go on
  }
}

}  // namespace

std::vector<chain_outcome> run_chains(const arma::vec& y, const sampler_settings& settings,
                                      const run_controls& controls, chain_kernel kernel,
                                      const std::vector<chain_task>& tasks, int threads,
                                      const stop_request& should_stop,
                                      const returns_model* returns) {
  std::vector<chain_outcome> outcomes(tasks.size());
  const run_inputs in{y, settings, controls, kernel, tasks, returns};
  std::vector<char> started;
  // The outcomes have their full size beforehand, and task i writes only to outcomes[i], so the
  // tasks need no lock.
  run_tasks(
      tasks.size(), threads,
      [&](std::size_t i, std::atomic<bool>& stop) { run_one_chain(in, i, outcomes[i], stop); },
      should_stop, started, "the chains");
  for (chain_outcome& o : outcomes) {
    if (!o.started) {
      // A chain that never began counts as stopped, so that its empty result is not taken for a
      // finished run.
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
