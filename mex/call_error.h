#ifndef SVMH_MEX_CALL_ERROR_H
#define SVMH_MEX_CALL_ERROR_H

// An error that ends a module's call, kept in plain buffers so that it is
// raised after every object of the call has been destroyed (the host's
// error does not return, and unwinds no C++ object).

#include <cstdio>
#include <string>

#include "mex.h"

namespace svmh {

struct call_error {
  char id[64] = "";
  char message[2048] = "";
};

inline void set_error(call_error& error, const std::string& id, const std::string& message) {
  std::snprintf(error.id, sizeof error.id, "%s", id.c_str());
  std::snprintf(error.message, sizeof error.message, "%s", message.c_str());
}

// Raises it as the host's error, with its identifier: the host does not
// return to the module.
inline void raise_call_error(const call_error& error) {
  mexErrMsgIdAndTxt(error.id, "%s", error.message);
}

}  // namespace svmh

#endif
