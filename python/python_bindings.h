#ifndef SVMH_PYTHON_BINDINGS_H
#define SVMH_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace svmh {

// The runs: check_inputs, run, run_chains (run_bindings.cpp).
void add_run_bindings(pybind11::module_& m);
// The analysis: log squares, settings table, summary, forecast, the
// frozen-points warning, write_file, ... (analysis_bindings.cpp).
void add_analysis_bindings(pybind11::module_& m);
// The model on the returns: its design, input check and forecast
// (returns_bindings.cpp).
void add_returns_bindings(pybind11::module_& m);
// Rolling forecasts: a roll on its threads, one origin alone, the roll
// table, its reader, the comparison of rolls and the PIT's uniformity
// (rolling_bindings.cpp).
void add_rolling_bindings(pybind11::module_& m);
// A fit's log_likelihood and posterior_predictive (inference_bindings.cpp).
void add_inference_bindings(pybind11::module_& m);
// The stochastic-variance layer's state, sweep and beta step
// (variance_layer_bindings.cpp).
void add_variance_layer_bindings(pybind11::module_& m);

}  // namespace svmh

#endif
