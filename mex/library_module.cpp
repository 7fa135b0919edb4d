// The module svmh_library: the library's operations for the Octave and MATLAB
// functions, so that they compute and write what the tool does with the
// tool's own code. The first input names the operation; library_operations.h
// lists them, and octave/svmh_library.m (its help text, which a test checks
// against that list) says what each takes and gives.
//
// Texts cross as char arrays (UTF-8) and bytes as uint8 or char. An error is
// raised as svmh:badArgument (a wrong call) or the operation's own identifier
// (svmh:cannotWrite, ...), once every object of the call has been destroyed.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/message_text.h>
#include "call_error.h"
#include "library_arrays.h"
#include "library_operations.h"
#include "mex.h"

#define SVMH_EXPORT __attribute__((visibility("default")))

namespace {

const svmh::library_operation& operation_named(int nrhs, const mxArray* prhs[]) {
  std::string names;
  for (const svmh::library_operation& op : svmh::library_operations) {
    names += (names.empty() ? "'" : ", '") + std::string(op.name) + "'";
  }
  if (nrhs < 1) {
    svmh::refuse("name the operation: " + names);
  }
  const std::string name = svmh::text_of(prhs[0], "the operation");
  for (const svmh::library_operation& op : svmh::library_operations) {
    if (name == op.name) {
      return op;
    }
  }
  svmh::refuse("unknown operation '" + svmh::printable_text(name) + "' (the operations: " + names +
               ")");
}

// The call but the raising of its error, so that every object of it is gone
// when the error is raised (the host frees the arrays made before it).
bool run_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], svmh::call_error& error) {
  svmh::operation_error failure;
  try {
    const svmh::library_operation& op = operation_named(nrhs, prhs);
    if (nlhs > op.outputs) {
      svmh::refuse("'" + std::string(op.name) + "' gives " + std::to_string(op.outputs) +
                   (op.outputs == 1 ? " output" : " outputs"));
    }
    op.run(nlhs, plhs, nrhs, prhs);
    return true;
  } catch (const svmh::host_exception& e) {
    std::rethrow_exception(e.raised);  // the host's own error or interrupt
  } catch (const svmh::operation_error& e) {
    failure = e;
  } catch (const std::exception& e) {
    failure = {svmh::ids::library_failed, e.what()};
  }
  svmh::set_error(error, failure.id, failure.message);
  return false;
}

}  // namespace

extern "C" SVMH_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                        const mxArray* prhs[]) {
  svmh::call_error error;
  if (!run_call(nlhs, plhs, nrhs, prhs, error)) {
    svmh::raise_call_error(error);
  }
}

#ifndef SVMH_HOST_PROVIDES_API_VERSION
extern "C" SVMH_EXPORT void mexfilerequiredapiversion(uint32_t* built_by_release,
                                                      uint32_t* target_api_version) {
  *built_by_release = 0x2019B;
  *target_api_version = 0x07300000;
}
#endif
