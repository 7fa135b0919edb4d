// The entry points of a module: svmh (the single-point kernel), or svmh_block
// when compiled with SVMH_BLOCK_KERNEL. All else is the gateway library.

#include <cstdint>

#include "gateway.h"
#include "mex.h"

#define SVMH_EXPORT __attribute__((visibility("default")))

#ifdef SVMH_BLOCK_KERNEL
constexpr svmh::chain_kernel module_kernel = svmh::chain_kernel::block;
#else
constexpr svmh::chain_kernel module_kernel = svmh::chain_kernel::single;
#endif

extern "C" SVMH_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                        const mxArray* prhs[]) {
  svmh::run_module_call(nlhs, plhs, nrhs, prhs, module_kernel);
}

// The host asks which release built the module and which interface it
// targets: the 64-bit-index one. A host whose build tool adds this export
// itself defines SVMH_HOST_PROVIDES_API_VERSION.
#ifndef SVMH_HOST_PROVIDES_API_VERSION
extern "C" SVMH_EXPORT void mexfilerequiredapiversion(uint32_t* built_by_release,
                                                      uint32_t* target_api_version) {
  *built_by_release = 0x2019B;
  *target_api_version = 0x07300000;
}
#endif
