#ifndef SVMH_MEX_LIBRARY_ARRAYS_H
#define SVMH_MEX_LIBRARY_ARRAYS_H

// The host's arrays to and from the library's values, for the operations of
// svmh_library. Texts are UTF-8 on this side: Octave's characters are its
// bytes; MATLAB's are UTF-16 code units, encoded and decoded here.

#include <string>
#include <vector>

#include <armadillo>

#include "mex.h"

namespace svmh {

// A refused call or a failed operation, as the error the module raises:
// svmh:badArgument for a wrong call, or the operation's own identifier.
struct operation_error {
  const char* id = "";
  std::string message;
};

[[noreturn]] void refuse(const std::string& message);

// One row of characters (or an empty text); `name` names it in the refusal.
std::string text_of(const mxArray* a, const char* name);
// A non-empty text without NUL, which would cut a file name short.
std::string file_name_of(const mxArray* a);
// uint8 or char data as bytes.
std::string bytes_of(const mxArray* a);
// One real double.
double scalar_of(const mxArray* a, const char* name);
// Whole numbers from 1 to T, increasing: 1-based times of a path.
std::vector<arma::uword> times_of(const mxArray* a, double T);
// {} or a cell of one text for each of the T points.
std::vector<std::string> dates_of(const mxArray* a, double T);

mxArray* text_array(const std::string& text);
// A 1 x n row of doubles.
mxArray* row_array(const std::vector<double>& values);

}  // namespace svmh

#endif
