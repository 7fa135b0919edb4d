#ifndef SVMH_MEX_LIBRARY_OPERATIONS_H
#define SVMH_MEX_LIBRARY_OPERATIONS_H

// The operations of svmh_library, one a name. Each takes the call's arguments
// (prhs[0] is its name), writes its outputs to plhs, and throws
// operation_error (library_arrays.h) to refuse or fail.

#include "mex.h"

namespace svmh {

using library_operation_function = void (*)(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]);

struct library_operation {
  const char* name;
  library_operation_function run;
  int outputs;  // how many it gives at most
};

// Files (library_files.cpp).
void write_file_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void names_a_folder_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Texts (library_texts.cpp).
void frozen_points_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void frozen_points_warning_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void printable_text_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Chains (library_diagnostics.cpp).
void ess_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void diagnostics_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void summary_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Every operation, by name.
inline constexpr library_operation library_operations[] = {
    {"write_file", write_file_operation, 0},
    {"names_a_folder", names_a_folder_operation, 1},
    {"frozen_points", frozen_points_operation, 1},
    {"frozen_points_warning", frozen_points_warning_operation, 1},
    {"printable_text", printable_text_operation, 1},
    {"ess", ess_operation, 1},
    {"diagnostics", diagnostics_operation, 3},
    {"summary", summary_operation, 4},
};

}  // namespace svmh

#endif
