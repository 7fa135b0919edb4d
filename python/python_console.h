#ifndef SVMH_PYTHON_CONSOLE_H
#define SVMH_PYTHON_CONSOLE_H

#include <pybind11/pybind11.h>

#include <chrono>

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

}  // namespace svmh

#endif
