#ifndef SVMH_TASK_THREADS_H
#define SVMH_TASK_THREADS_H

// Independent tasks (the chains of a run, the origins of rolling forecasts)
// on threads of their own, while the calling thread waits and can stop them.

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace svmh {

// The processors this process may run on (taskset and cgroup cpusets narrow them).
unsigned available_processors();

// Task i's work; `stop` is set when the tasks are to end early, and a task
// that sees it returns (or throws) at its next chance. A task that fails sets
// `stop` itself, so that the others need not go on.
using task_work = std::function<void(std::size_t i, std::atomic<bool>& stop)>;

// Asked on the calling thread every 50 ms while tasks run; true stops them.
// It may throw, which stops them too; the exception then leaves run_tasks
// once every task has ended.
using task_poll = std::function<bool()>;

// Runs work(i) for i = 0..n-1, at most `threads` at a time, each thread
// taking the next task not yet taken until none is left or `stop` is set;
// returns when every thread has ended, with started[i] saying whether task i
// began (started has n elements). Fewer threads than asked for, when the
// system refuses more, only make the run longer; none at all throws
// std::runtime_error naming `what` ("the chains"). An exception that leaves
// `work` ends the process: work catches its own.
void run_tasks(std::size_t n, int threads, const task_work& work, const task_poll& poll,
               std::vector<char>& started, const char* what);

}  // namespace svmh

#endif
