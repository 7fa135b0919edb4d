/*
 * Copies data between numpy arrays and Armadillo vectors and matrices, in both directions, so
 * neither side holds a pointer into the other's memory. The input aliases have pybind11 cast an
 * argument to contiguous doubles first. Matrices use column-major order, Armadillo's own layout,
 * which lets whole buffers be copied flat.
 */
#ifndef SVMH_PYTHON_ARRAYS_H
#define SVMH_PYTHON_ARRAYS_H

// numpy arrays to the library's values, for the bindings of the extension.
// The Python layer has checked types and shapes before these are called.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>
#include <vector>

#include <svmh/sampler.h>
#include <svmh/settings_table.h>

namespace svmh {

namespace py = pybind11;

using vector_in = py::array_t<double, py::array::c_style | py::array::forcecast>;
using matrix_in = py::array_t<double, py::array::f_style | py::array::forcecast>;
using matrix_out = py::array_t<double, py::array::f_style>;

// Takes the total size and ignores the shape: a 2 x 3 array becomes 6 elements, row by row.
inline arma::vec vector_of(const vector_in& a) {
  // The final true makes Armadillo copy, so the const_cast never leads to a write into numpy's
  // buffer.
  return arma::vec(const_cast<double*>(a.data()), static_cast<arma::uword>(a.size()), true);
}

inline sampler_settings settings_of(const vector_in& a) {
  if (a.size() < n_settings) {
    throw py::value_error("settings must hold at least 10 values");
  }
  return settings_from_slots(a.data(), static_cast<std::size_t>(a.size()));
}

inline arma::mat matrix_of(const matrix_in& a) {
  // Without this, a 3-D array would pass with its last axis ignored.
  if (a.ndim() != 2) {
    throw py::value_error("expected a 2-D array");
  }
  return arma::mat(const_cast<double*>(a.data()), static_cast<arma::uword>(a.shape(0)),
                   static_cast<arma::uword>(a.shape(1)), true);
}

// The library's values as new numpy arrays (copies).
inline py::array_t<double> vector_array(const arma::vec& v) {
  py::array_t<double> out(static_cast<py::ssize_t>(v.n_elem));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

inline py::array_t<double> vector_array(const std::vector<double>& v) {
  py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

inline matrix_out matrix_array(const arma::mat& m) {
  matrix_out a({static_cast<py::ssize_t>(m.n_rows), static_cast<py::ssize_t>(m.n_cols)});
  // Element (1, 2) of a 2 x 3 matrix sits at 1 + 2 * 2 = 5 in both buffers.
  std::copy(m.begin(), m.end(), a.mutable_data());
  return a;
}

}  // namespace svmh

#endif
