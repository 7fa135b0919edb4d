#ifndef SVMH_PYTHON_CONSOLE_H
#define SVMH_PYTHON_CONSOLE_H

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace svmh {

namespace py = pybind11;

// Ends a run from inside the sampler when the interpreter has an interrupt
// (or another signal handler's exception) waiting.
struct run_interrupted {};

// The run's contact with the interpreter while the lock is released: its
// progress text and, a few times a second, the interpreter's signals.
struct python_console {
  bool progress = true;
  std::chrono::steady_clock::time_point last_poll = std::chrono::steady_clock::now();
  PyObject* error_type = nullptr;
  PyObject* error_value = nullptr;
  PyObject* error_traceback = nullptr;

  void show(const char* text) {
    if (!progress) {
      return;
    }
    py::gil_scoped_acquire lock;
    py::object err = py::module_::import("sys").attr("stderr");
    err.attr("write")(text);
    err.attr("flush")();
  }

  void poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll < std::chrono::milliseconds(50)) {
      return;
    }
    last_poll = now;
    py::gil_scoped_acquire lock;
    if (PyErr_CheckSignals() != 0) {
      PyErr_Fetch(&error_type, &error_value, &error_traceback);
      throw run_interrupted();
    }
  }
};

// The interpreter's side of a run with its lock released (a fit's chains, a
// roll's origins): an interrupt, or an exception of the progress callable,
// fetched on the calling thread to be raised again once the run has ended.
struct python_side {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  bool raised = false;

  // Asked on the calling thread every 50 ms: whether a signal's handler raised.
  bool should_stop() {
    if (raised) {
      return true;
    }
    py::gil_scoped_acquire lock;
    if (PyErr_CheckSignals() != 0) {
      PyErr_Fetch(&type, &value, &traceback);
      raised = true;
    }
    return raised;
  }

  // The progress callable's report; its exception stops the run as Ctrl-C does.
  void call(const py::object& f, std::size_t done, std::size_t total, double seconds) {
    if (raised) {
      return;
    }
    py::gil_scoped_acquire lock;
    try {
      f(done, total, seconds);
    } catch (py::error_already_set& e) {
      e.restore();
      PyErr_Fetch(&type, &value, &traceback);
      raised = true;
    }
  }

  // The progress callable `f` as the library's runs report to it (none for
  // None); `f` and this side must outlive the run.
  std::function<void(std::size_t, std::size_t, double)> reporter(const py::object& f) {
    if (f.is_none()) {
      return {};
    }
    return [this, &f](std::size_t done, std::size_t total, double seconds) {
      call(f, done, total, seconds);
    };
  }

  [[noreturn]] void raise_again() {
    PyErr_Restore(type, value, traceback);
    throw py::error_already_set();
  }
};

}  // namespace svmh

#endif
