#ifndef SVMH_PYTHON_TEXTS_H
#define SVMH_PYTHON_TEXTS_H

// Names and texts between Python and the library, taken as open() takes
// them: a file's name as str, bytes or os.PathLike, encoded as the file
// system does (a lone surrogate back to the byte it stands for); a file's
// text read with errors='surrogateescape', or its bytes, as those bytes again.

#include <pybind11/pybind11.h>

#include <string>

namespace svmh {

namespace py = pybind11;

// The bytes of a file's name. TypeError for what open() would not take.
inline std::string file_name_of(const py::handle& path) {
  PyObject* converted = nullptr;
  if (PyUnicode_FSConverter(path.ptr(), &converted) == 0) {
    throw py::error_already_set();
  }
  return std::string(py::reinterpret_steal<py::bytes>(converted));
}

// The bytes of a file's text: bytes as they are, a str encoded as UTF-8
// with its lone surrogates back to their bytes.
inline std::string bytes_of_text(const py::handle& text) {
  if (PyBytes_Check(text.ptr())) {
    return std::string(py::reinterpret_borrow<py::bytes>(text));
  }
  PyObject* bytes = PyUnicode_AsEncodedString(py::str(text).ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) {
    throw py::error_already_set();
  }
  return std::string(py::reinterpret_steal<py::bytes>(bytes));
}

// The library's bytes as a str, a byte that is not UTF-8 as a lone surrogate.
inline py::str text_of_bytes(const std::string& bytes) {
  PyObject* text =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<py::ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) {
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::str>(text);
}

// Raises `type` (PyExc_OSError, PyExc_ValueError) with the library's message.
[[noreturn]] inline void raise_with_message(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, text_of_bytes(message).ptr());
  throw py::error_already_set();
}

}  // namespace svmh

#endif
