#ifndef SVMH_MEX_GATEWAY_H
#define SVMH_MEX_GATEWAY_H

#include <svmh/sampler.h>
#include "mex.h"

namespace svmh {

// The whole of a module's call with the given chain; a refused input or a
// failed run is raised as the host's error, with its identifier, once every
// object of the run has been destroyed.
void run_module_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                     chain_kernel kernel);

}  // namespace svmh

#endif
