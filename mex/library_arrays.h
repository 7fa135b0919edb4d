#ifndef SVMH_MEX_LIBRARY_ARRAYS_H
#define SVMH_MEX_LIBRARY_ARRAYS_H

// The host's arrays to and from the library's values, for the operations of
// svmh_library. Texts are UTF-8 on this side: Octave's characters are its
// bytes; MATLAB's are UTF-16 code units, encoded and decoded here.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <armadillo>

#include "host_console.h"
#include "mex.h"

namespace svmh {

// A refused call or a failed operation, as the error the module raises:
// svmh:badArgument for a wrong call, or the operation's own identifier.
struct operation_error {
  std::string id;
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

// A cell of texts (empty: none); `name` names it in the refusal.
std::vector<std::string> texts_of(const mxArray* a, const char* name);

// A real, full, two-dimensional double array.
bool real_full_double(const mxArray* a);
// A real, full double matrix, as a view of the host's data (no copy).
arma::mat matrix_of(const mxArray* a, const std::string& name);
// A real, full double vector (a row or a column), copied.
arma::vec vector_of(const mxArray* a, const std::string& name);
std::vector<double> values_of(const mxArray* a, const std::string& name);
// One whole number in the 32-bit range, at least `low`.
int32_t int32_of(const mxArray* a, const std::string& name, double low);

mxArray* text_array(const std::string& text);
mxArray* matrix_array(const arma::mat& m);
// An n x 1 column of doubles.
mxArray* column_array(const std::vector<double>& values);
// A 1 x 1 struct of the fields given, in their order.
mxArray* struct_array(const std::vector<std::pair<const char*, mxArray*>>& fields);
// A 1 x n cell of texts.
mxArray* texts_array(const std::vector<std::string>& texts);
// A 1 x n row of doubles.
mxArray* row_array(const std::vector<double>& values);

}  // namespace svmh

#endif
