#ifndef SVMH_SAMPLER_RUN_CALLBACKS_H
#define SVMH_SAMPLER_RUN_CALLBACKS_H

#include <atomic>
#include <cstdint>

namespace svmh {

// Where a run's progress text goes, and how a host hears from a run. A text_sink refers to a
// callable owned by the caller; sending a text costs one indirect call and never allocates.
struct text_sink {
  void (*show)(void* target, const char* text) = nullptr;
  void* target = nullptr;
};

// Refers to `show_text`, which must outlive every use of the sink. Throws nothing.
template <typename Show>
text_sink text_sink_to(Show& show_text) {
  return {[](void* target, const char* text) { (*static_cast<Show*>(target))(text); }, &show_text};
}

// Shows `text` unchanged: no newline or other character is added. An empty
// sink shows nothing. Throws what the sink's callable throws.
inline void send_text(const text_sink& sink, const char* text) {
  if (sink.show != nullptr) {
    sink.show(sink.target, text);
  }
}

// Called once at the end of every iteration (and now and then inside a long
// search for a proposal), so that a host can notice an interrupt or refresh
// its console. It draws nothing and cannot change the
// chain; an exception it throws ends the run like any other. Empty by default.
// With `iterations`, the run also stores there the iterations it has done,
// once an iteration (a relaxed store, which another thread may read).
struct iteration_hook {
  void (*call)(void* target) = nullptr;
  void* target = nullptr;
  std::atomic<int64_t>* iterations = nullptr;
};

// Refers to `call`, which must outlive every use of the hook. Throws nothing.
template <typename Call>
iteration_hook iteration_hook_to(Call& call) {
  return {[](void* target) { (*static_cast<Call*>(target))(); }, &call};
}

// Stores `done`, the iterations ended, where the hook counts them. Throws nothing.
inline void count_iterations(const iteration_hook& hook, int64_t done) {
  if (hook.iterations != nullptr) {
    hook.iterations->store(done, std::memory_order_relaxed);
  }
}

// Throws what the hook's callable throws.
inline void call_hook(const iteration_hook& hook) {
  if (hook.call != nullptr) {
    hook.call(hook.target);
  }
}

}  // namespace svmh

#endif
