// A module that only creates and fills outputs of the sizes svmh gives:
//   [p, h] = fill_only(n_keep, T)
// The reference for what any module's outputs cost the host.

#include <cstddef>

#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    mexErrMsgIdAndTxt("fill_only:nargin", "fill_only(n_keep, T)");
    return;
  }
  const auto n_keep = static_cast<size_t>(mxGetScalar(prhs[0]));
  const auto T = static_cast<size_t>(mxGetScalar(prhs[1]));
  const size_t cols[2] = {3, T};
  for (int k = 0; k < 2 && (k == 0 || k < nlhs); ++k) {
    plhs[k] = mxCreateDoubleMatrix(n_keep, cols[k], mxREAL);
    double* data = mxGetPr(plhs[k]);
    for (size_t i = 0; i < n_keep * cols[k]; ++i) {
      data[i] = static_cast<double>(i);
    }
  }
}
