/*
 * Runs n indexed tasks on a pool of threads while the calling thread waits and polls. The threads
 * draw indices from one shared counter, so a slow task delays only the thread that took it, and a
 * shared stop flag ends the drawing early. The caller wakes when a thread ends or after about 50
 * ms, and joins the whole pool before it returns or rethrows what the poll threw.
 */
#include <svmh/task_threads.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace svmh {

namespace {

// What the threads and the waiting caller share.
struct tasks_in_flight {
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next_task{0};
  std::mutex lock;
  std::condition_variable thread_ended;
  int threads_running = 0;
};

void take_tasks(std::size_t n, const task_work& work, std::vector<char>& started,
                tasks_in_flight& flight) {
  while (!flight.stop.load()) {
    const std::size_t i = flight.next_task.fetch_add(1);
    if (i >= n) {
      break;
    }
    // Each index is handed out once, so no two threads write the same element; char, unlike
    // vector<bool>, keeps neighbours separate objects.
    started[i] = 1;
    work(i, flight.stop);
  }
  {
    const std::lock_guard<std::mutex> guard(flight.lock);
    --flight.threads_running;
  }
  flight.thread_ended.notify_all();
}

}  // namespace

unsigned available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void run_tasks(std::size_t n, int threads, const task_work& work, const task_poll& poll,
               std::vector<char>& started, const char* what) {
  started.assign(n, 0);
  if (n == 0) {
    return;
  }
  tasks_in_flight flight;
  std::vector<std::thread> pool;
  // With threads = 8 and n = 3 this gives 3; zero or a negative count gives 1.
  const auto wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), n);
  std::string refusal;
  for (std::size_t i = 0; i < wanted; ++i) {
    {
      // Counted before the thread exists, so its own decrement can't come first; a failed start
      // takes the count back.
      const std::lock_guard<std::mutex> guard(flight.lock);
      ++flight.threads_running;
    }
    try {
      pool.emplace_back(take_tasks, n, std::cref(work), std::ref(started), std::ref(flight));
    } catch (const std::system_error& e) {
      // The threads started share the tasks among them.
      const std::lock_guard<std::mutex> guard(flight.lock);
      --flight.threads_running;
      refusal = e.what();
      break;
    }
  }
  if (pool.empty()) {
    throw std::runtime_error(std::string("cannot start a thread for ") + what + ": " + refusal);
  }
  std::exception_ptr caller_failure;
  {
    std::unique_lock<std::mutex> guard(flight.lock);
    while (flight.threads_running > 0) {
      flight.thread_ended.wait_for(guard, std::chrono::milliseconds(50));
      if (poll && !flight.stop && !caller_failure && flight.threads_running > 0) {
        guard.unlock();
        try {
          if (poll()) {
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
  // A count of zero isn't enough: a thread may still be in notify_all on flight, which lives in
  // this frame.
  for (std::thread& t : pool) {
    t.join();
  }
  if (caller_failure) {
    std::rethrow_exception(caller_failure);
  }
}

}  // namespace svmh
