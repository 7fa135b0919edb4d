#include "worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace svmh {

// The round's start and end are first waited for by spinning, for about the
// time the passes between rounds take, so that short rounds do not pay for a
// thread's wake-up; then by sleeping.
constexpr int worker_spin_limit = 4000;

struct worker_pool {
  std::mutex lock;
  std::condition_variable work_given, work_done;
  // Set before a round starts, read by the workers once they see it.
  void (*job)(void*, int32_t) = nullptr;
  void* context = nullptr;
  std::atomic<uint64_t> round{0};   // counts the calls; a worker runs each round once
  std::atomic<int32_t> running{0};  // workers other than the caller still on this round
  std::atomic<bool> stop{false};
  std::exception_ptr error;  // the first a worker threw this round, under `lock`
  std::vector<std::thread> threads;
};

namespace {

void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

void run_job(worker_pool& pool, int32_t worker, std::exception_ptr& error) {
  try {
    pool.job(pool.context, worker);
  } catch (...) {
    error = std::current_exception();
  }
}

// Waits until a round after `seen` has started or the pool stops.
void wait_for_round(worker_pool& pool, uint64_t seen) {
  for (int spin = 0; spin < worker_spin_limit; ++spin) {
    if (pool.round.load(std::memory_order_acquire) != seen ||
        pool.stop.load(std::memory_order_acquire)) {
      return;
    }
    pause_briefly();
  }
  std::unique_lock<std::mutex> held(pool.lock);
  pool.work_given.wait(held, [&] {
    return pool.stop.load(std::memory_order_acquire) ||
           pool.round.load(std::memory_order_acquire) != seen;
  });
}

void serve(worker_pool& pool, int32_t worker) {
  uint64_t seen = 0;
  for (;;) {
    wait_for_round(pool, seen);
    if (pool.stop.load(std::memory_order_acquire)) {
      return;
    }
    seen = pool.round.load(std::memory_order_acquire);
    std::exception_ptr error;
    run_job(pool, worker, error);
    if (error) {
      const std::lock_guard<std::mutex> held(pool.lock);
      if (!pool.error) {
        pool.error = error;
      }
    }
    if (pool.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const std::lock_guard<std::mutex> held(pool.lock);
      pool.work_done.notify_one();
    }
  }
}

void wait_for_workers(worker_pool& pool) {
  for (int spin = 0; spin < worker_spin_limit; ++spin) {
    if (pool.running.load(std::memory_order_acquire) == 0) {
      return;
    }
    pause_briefly();
  }
  std::unique_lock<std::mutex> held(pool.lock);
  pool.work_done.wait(held, [&] { return pool.running.load(std::memory_order_acquire) == 0; });
}

}  // namespace

void worker_pool_ending::operator()(worker_pool* pool) const {
  {
    const std::lock_guard<std::mutex> held(pool->lock);
    pool->stop.store(true, std::memory_order_release);
  }
  pool->work_given.notify_all();
  for (std::thread& t : pool->threads) {
    t.join();
  }
  delete pool;
}

worker_pool_handle start_worker_pool(int32_t workers) {
  if (workers <= 1) {
    return nullptr;
  }
  worker_pool_handle pool(new worker_pool);
  pool->threads.reserve(static_cast<std::size_t>(workers - 1));
  for (int32_t w = 1; w < workers; ++w) {
    worker_pool& p = *pool;
    pool->threads.emplace_back([&p, w] { serve(p, w); });
  }
  return pool;
}

int32_t worker_count(const worker_pool* pool) {
  return pool == nullptr ? 1 : static_cast<int32_t>(pool->threads.size()) + 1;
}

void run_on_workers(worker_pool* pool, void (*job)(void*, int32_t), void* context) {
  if (pool == nullptr) {
    job(context, 0);
    return;
  }
  pool->job = job;
  pool->context = context;
  pool->running.store(static_cast<int32_t>(pool->threads.size()), std::memory_order_relaxed);
  {
    // Under the lock, so that a worker about to sleep sees the round.
    const std::lock_guard<std::mutex> held(pool->lock);
    pool->error = nullptr;
    pool->round.fetch_add(1, std::memory_order_release);
  }
  pool->work_given.notify_all();
  std::exception_ptr own;
  run_job(*pool, 0, own);
  wait_for_workers(*pool);
  std::exception_ptr error;
  {
    const std::lock_guard<std::mutex> held(pool->lock);
    error = own ? own : pool->error;
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace svmh
