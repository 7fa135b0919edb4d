#include "worker_pool.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace svmh {

struct worker_pool {
  std::mutex lock;
  std::condition_variable work_given, work_done;
  void (*job)(void*, int32_t) = nullptr;
  void* context = nullptr;
  uint64_t round = 0;   // counts the calls; a worker runs each round once
  int32_t running = 0;  // workers other than the caller still on this round
  bool stop = false;
  std::exception_ptr error;
  std::vector<std::thread> threads;
};

namespace {

void run_job(worker_pool& pool, int32_t worker, std::exception_ptr& error) {
  try {
    pool.job(pool.context, worker);
  } catch (...) {
    error = std::current_exception();
  }
}

void serve(worker_pool& pool, int32_t worker) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> held(pool.lock);
  for (;;) {
    pool.work_given.wait(held, [&] { return pool.stop || pool.round != seen; });
    if (pool.stop) {
      return;
    }
    seen = pool.round;
    held.unlock();
    std::exception_ptr error;
    run_job(pool, worker, error);
    held.lock();
    if (error && !pool.error) {
      pool.error = error;
    }
    if (--pool.running == 0) {
      pool.work_done.notify_one();
    }
  }
}

}  // namespace

void worker_pool_ending::operator()(worker_pool* pool) const {
  {
    const std::lock_guard<std::mutex> held(pool->lock);
    pool->stop = true;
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
  {
    const std::lock_guard<std::mutex> held(pool->lock);
    pool->job = job;
    pool->context = context;
    pool->running = static_cast<int32_t>(pool->threads.size());
    pool->error = nullptr;
    ++pool->round;
  }
  pool->work_given.notify_all();
  std::exception_ptr own;
  run_job(*pool, 0, own);
  std::unique_lock<std::mutex> held(pool->lock);
  pool->work_done.wait(held, [&] { return pool->running == 0; });
  std::exception_ptr error = own ? own : pool->error;
  held.unlock();
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace svmh
