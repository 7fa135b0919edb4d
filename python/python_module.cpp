// The sampler and its analysis as the Python extension svmh._svmh: numpy
// arrays in and out. The checks of types and shapes are in the Python layer
// (svmh/); the bindings run what the other front ends run.

#include <pybind11/pybind11.h>

#include "python_bindings.h"
#include "python_errors.h"

PYBIND11_MODULE(_svmh, m) {
  m.doc() = "The svmh sampler (the compiled part of the svmh package).";
  m.attr("version") = SVMH_VERSION;
  svmh::add_run_bindings(m);
  svmh::add_analysis_bindings(m);
  svmh::add_returns_bindings(m);
  svmh::add_rolling_bindings(m);
  svmh::add_inference_bindings(m);
  svmh::add_variance_layer_bindings(m);
  pybind11::register_exception_translator(&svmh::translate_library_exception);
}
