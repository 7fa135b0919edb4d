#ifndef SVMH_SAMPLER_WORKER_POOL_H
#define SVMH_SAMPLER_WORKER_POOL_H

// Threads kept for a run, to share out the independent parts of an iteration
// (the blocks of one phase of the path's sweep). Worker 0 is the calling
// thread; the others wait for work between calls.

#include <cstdint>
#include <memory>

namespace svmh {

struct worker_pool;

struct worker_pool_ending {
  // Lets the workers finish and joins them.
  void operator()(worker_pool* pool) const;
};

using worker_pool_handle = std::unique_ptr<worker_pool, worker_pool_ending>;

// A pool of `workers` workers; none (a null handle) for one or fewer, which
// run_on_workers takes as the calling thread alone. Throws std::system_error
// when a thread cannot be started, std::bad_alloc.
worker_pool_handle start_worker_pool(int32_t workers);

// The number of workers (1 for a null pool). Throws nothing.
int32_t worker_count(const worker_pool* pool);

// Runs job(context, w) for every worker w at once and returns when all are
// done; the first exception a worker throws is rethrown here, after the others
// have finished.
void run_on_workers(worker_pool* pool, void (*job)(void* context, int32_t worker), void* context);

template <typename Job>
void run_on_workers(worker_pool* pool, Job& job) {
  run_on_workers(
      pool, [](void* context, int32_t worker) { (*static_cast<Job*>(context))(worker); }, &job);
}

}  // namespace svmh

#endif
