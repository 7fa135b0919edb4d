#ifndef SVMH_MEX_HOST_CONSOLE_H
#define SVMH_MEX_HOST_CONSOLE_H

// The module's contact with its host while a run goes on: the host's own
// functions called so that what they raise (an error, Ctrl-C) is known as
// the host's, the console that shows the run's text, and the interrupt check
// a few times a second. Both modules (the samplers' and svmh_library) use it.
// The host's functions are called on the host's thread only.

#include <chrono>
#include <exception>
#include <string>

#include "mex.h"

namespace svmh {

// An error or interrupt that the host raised inside one of its own
// functions: the module passes it on to the host unchanged.
struct host_exception {
  std::exception_ptr raised;
};

// Calls a host function, marking what it throws as the host's own.
template <typename F>
void host_call(F&& f) {
  try {
    f();
  } catch (...) {
    throw host_exception{std::current_exception()};
  }
}

struct host_console {
  std::chrono::steady_clock::time_point last_poll = std::chrono::steady_clock::now();

  mxArray* create_matrix(std::size_t rows, std::size_t cols) {
    mxArray* a = nullptr;
    host_call([&] {
      a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
    });
    return a;
  }

  // On the host's thread.
  void show(const char* text) {
    host_call([&] { mexPrintf("%s", text); });
  }

  // A host may turn warnings into errors; such an error is the host's own.
  void warn(const char* id, const std::string& text) {
    host_call([&] { mexWarnMsgIdAndTxt(id, "%s", text.c_str()); });
  }

  // Lets the host see Ctrl-C and refresh its console, a few times a second at most.
  void poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll < std::chrono::milliseconds(200)) {
      return;
    }
    last_poll = now;
    flush();
  }

  void flush() {
#ifdef HAVE_OCTAVE
    host_call([] { mexEvalString("fflush(stdout);"); });
#else
    host_call([] { mexEvalString("drawnow;"); });
#endif
  }
};

}  // namespace svmh

#endif
