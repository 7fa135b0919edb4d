#ifndef SVMH_STANDIN_HOST_H
#define SVMH_STANDIN_HOST_H

// A small host for tests: it makes arrays of the host's classes, loads a
// module with dlopen, calls it as the host would and records what it shows,
// the error it raises and whatever else escapes it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

enum class array_class { double_array, single_array, int32_array, logical_array, char_array };

// Makes a real double m x n array holding `values` in column-major order
// (zeros where `values` is shorter).
mxArray* make_double(size_t m, size_t n, const std::vector<double>& values = {});
mxArray* make_scalar(double v);
// Makes a zero-filled array of any class, complex or sparse as asked.
mxArray* make_array(array_class cls, size_t m, size_t n, bool complex = false, bool sparse = false);
void destroy_array(mxArray* a);
// The data of a double array, column-major.
std::vector<double> array_values(const mxArray* a);

// The error mexErrMsgIdAndTxt raises, as a host that unwinds by exception does.
struct host_error : std::runtime_error {
  host_error(const std::string& id, const std::string& message)
      : std::runtime_error(message), id(id) {}
  std::string id;
};

// What the host raises when the user interrupts a call.
struct host_interrupt {};

struct loaded_module {
  void* handle = nullptr;
  void (*mex_function)(int, mxArray**, int, const mxArray**) = nullptr;
  void (*api_version)(uint32_t*, uint32_t*) = nullptr;
};

// Opens the module and resolves its two exports; throws std::runtime_error on failure.
loaded_module load_module(const std::string& path);
void unload_module(loaded_module& module);

struct module_call {
  std::vector<mxArray*> outputs;      // the host's output slots (at least one)
  std::vector<std::string> printed;   // each mexPrintf, in order
  std::vector<std::string> formats;   // the format string of each mexPrintf
  std::vector<std::string> warnings;  // each mexWarnMsgIdAndTxt, as "id: text"
  bool raised_error = false;          // ended by mexErrMsgIdAndTxt
  std::string error_id, error_message;
  bool interrupted = false;  // ended by the host's interrupt
  bool escaped = false;      // an exception the host does not know left the module
  std::string escaped_what;
  int polls = 0;  // mexEvalString calls
};

// Settings of the host for the next calls.
struct host_settings {
  size_t max_array_bytes = size_t{1} << 34;  // larger arrays are refused, as out of memory
  int interrupt_at_poll = 0;                 // >0: the n-th mexEvalString raises an interrupt
};
void set_host_settings(const host_settings& settings);

// Calls the module's mexFunction with nlhs outputs asked for.
module_call call_module(const loaded_module& module, int nlhs,
                        const std::vector<const mxArray*>& inputs);
// Frees the outputs of a call.
void release_outputs(module_call& call);

#endif
