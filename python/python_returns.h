#ifndef SVMH_PYTHON_RETURNS_H
#define SVMH_PYTHON_RETURNS_H

// A model on the returns as the Python layer hands it over: a dict of tails
// ("normal" | "t"), leverage (bool), mean ("none" | "constant" | "ar1"),
// regressors (a T x q float64 array in column order, or None) and
// regressor_names (one text a column).

#include <pybind11/pybind11.h>

#include <svmh/returns_design.h>
#include "python_arrays.h"

namespace svmh {

// The choice in the dict; InputError svmh:badModel for a word the
// library does not know.
model_spec choice_of(const py::dict& model);

// The design of the returns as given (NaN on a missing day) under the
// dict's model; InputError with the library's identifier for what it
// refuses (svmh:badModel, svmh:badRegressors, svmh:shortSeries).
returns_design design_of(const vector_in& returns, const py::dict& model);

}  // namespace svmh

#endif
