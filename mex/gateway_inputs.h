#ifndef SVMH_MEX_GATEWAY_INPUTS_H
#define SVMH_MEX_GATEWAY_INPUTS_H

#include <cstdint>
#include <optional>

#include <armadillo>

#include <svmh/input_check.h>
#include <svmh/sampler.h>
#include "mex.h"

namespace svmh {

// The six inputs of a call, read into the sampler's own types.
struct gateway_inputs {
  arma::vec y;  // the first T values of the series array, T its row count
  sampler_settings settings;
  run_controls controls;
  int32_t n_keep;
};

// Reads and checks a call's inputs before anything is created or shown.
// Returns the first problem, or nullopt with `in` filled.
std::optional<input_problem> read_gateway_inputs(int nlhs, int nrhs, const mxArray* prhs[],
                                                 gateway_inputs& in);

}  // namespace svmh

#endif
