/*
 * Turns a C++ exception into a pending Python error: the pointer is rethrown to sort it by type,
 * and a match becomes an instance of a class looked up by name in svmh._errors.
 */
#include "python_errors.h"

#include <stdexcept>

#include <svmh/error_ids.h>
#include <svmh/refusal.h>
#include <svmh/run_error.h>
#include "python_texts.h"

namespace svmh {

void set_python_error(const char* kind, const std::string& id, const std::string& message) {
  const py::object type = py::module_::import("svmh._errors").attr(kind);
  const py::object error = type(id, text_of_bytes(message));
  PyErr_SetObject(type.ptr(), error.ptr());
}

void translate_library_exception(std::exception_ptr p) {
  try {
    // A null pointer sets no error, as std::rethrow_exception must not be given one.
    if (p) {
      std::rethrow_exception(p);
    }
  } catch (const std::invalid_argument& e) {
    set_python_error("InputError", refusal_id(e), e.what());
  } catch (const run_error& e) {
    set_python_error("RunError", e.id(), e.what());
  }
}

}  // namespace svmh
