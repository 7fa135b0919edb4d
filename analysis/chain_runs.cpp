#include <svmh/chain_runs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace svmh {

namespace {

// What the chains' threads and the waiting caller share.
struct chains_in_flight {
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next_task{0};
  std::mutex lock;
  std::condition_variable thread_ended;
  int threads_running = 0;
};

struct run_inputs {
  const arma::vec& y;
  const sampler_settings& settings;
  const run_controls& controls;
  chain_kernel kernel;
  const std::vector<chain_task>& tasks;
  const returns_model* returns;
};

void run_one_chain(const run_inputs& in, std::size_t i, chain_outcome& outcome,
                   chains_in_flight& flight) {
  run_controls controls = in.controls;
  controls.seed = in.tasks[i].seed;
  // Looks at the flag once an iteration; it draws nothing, so the chain is
  // the chain of its seed until the moment it stops.
  auto check = [&flight] {
    if (flight.stop.load(std::memory_order_relaxed)) {
      throw chains_stopped();
    }
  };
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
    flight.stop = true;  // the run has failed, or was stopped: the others need not go on
  }
}

// One thread's work: the next chain not yet taken, until none is left.
void take_chains(const run_inputs& in, std::vector<chain_outcome>& outcomes,
                 chains_in_flight& flight) {
  while (!flight.stop.load()) {
    const std::size_t i = flight.next_task.fetch_add(1);
    if (i >= in.tasks.size()) {
      break;
    }
    run_one_chain(in, i, outcomes[i], flight);
  }
  {
    const std::lock_guard<std::mutex> guard(flight.lock);
    --flight.threads_running;
  }
  flight.thread_ended.notify_all();
}

}  // namespace

std::vector<chain_outcome> run_chains(const arma::vec& y, const sampler_settings& settings,
                                      const run_controls& controls, chain_kernel kernel,
                                      const std::vector<chain_task>& tasks, int threads,
                                      const stop_request& should_stop,
                                      const returns_model* returns) {
  std::vector<chain_outcome> outcomes(tasks.size());
  if (tasks.empty()) {
    return outcomes;
  }
  const run_inputs in{y, settings, controls, kernel, tasks, returns};
  chains_in_flight flight;
  std::vector<std::thread> pool;
  const auto wanted =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), tasks.size());
  std::string refusal;
  for (std::size_t i = 0; i < wanted; ++i) {
    {
      const std::lock_guard<std::mutex> guard(flight.lock);
      ++flight.threads_running;
    }
    try {
      pool.emplace_back(take_chains, std::cref(in), std::ref(outcomes), std::ref(flight));
    } catch (const std::system_error& e) {
      // The threads started share the chains among them.
      const std::lock_guard<std::mutex> guard(flight.lock);
      --flight.threads_running;
      refusal = e.what();
      break;
    }
  }
  if (pool.empty()) {
    throw std::runtime_error("cannot start a thread for the chains: " + refusal);
  }
  std::exception_ptr caller_failure;
  {
    std::unique_lock<std::mutex> guard(flight.lock);
    while (flight.threads_running > 0) {
      flight.thread_ended.wait_for(guard, std::chrono::milliseconds(50));
      if (should_stop && !flight.stop && !caller_failure && flight.threads_running > 0) {
        guard.unlock();
        try {
          if (should_stop()) {
            flight.stop = true;
          }
        } catch (...) {
          caller_failure = std::current_exception();
          flight.stop = true;
        }
        guard.lock();
      }
    }
  }
  for (std::thread& t : pool) {
    t.join();
  }
  for (chain_outcome& o : outcomes) {
    if (!o.started) {
      o.failure = std::make_exception_ptr(chains_stopped());
    }
  }
  if (caller_failure) {
    std::rethrow_exception(caller_failure);
  }
  return outcomes;
}

bool is_stop(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const chains_stopped&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::exception_ptr first_failure(const std::vector<chain_outcome>& outcomes) {
  for (const chain_outcome& o : outcomes) {
    if (o.failure && !is_stop(o.failure)) {
      return o.failure;
    }
  }
  return {};
}

}  // namespace svmh
