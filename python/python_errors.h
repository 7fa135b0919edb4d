#ifndef SVMH_PYTHON_ERRORS_H
#define SVMH_PYTHON_ERRORS_H

// The library's refusals and failures as the package's own exceptions
// (svmh._errors): InputError for a refusal, RunError for a failed run, each
// with the library's identifier as its `identifier` and the library's
// message, a byte that is not UTF-8 as a lone surrogate.

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

namespace svmh {

// Sets the Python error of the class `kind` ("InputError", "RunError") of
// svmh._errors. Needs the interpreter's lock.
void set_python_error(const char* kind, const std::string& id, const std::string& message);

// The translator of the extension's exceptions: svmh::refusal and a plain
// std::invalid_argument (svmh:badArgument) as InputError, svmh::run_error as
// RunError; any other exception is left to the next translator.
void translate_library_exception(std::exception_ptr p);

}  // namespace svmh

#endif
