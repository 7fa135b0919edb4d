#ifndef SVMH_SAMPLER_RUN_FAILURE_H
#define SVMH_SAMPLER_RUN_FAILURE_H

#include <exception>

#include <svmh/input_check.h>

namespace svmh {

// The identifier and message under which every front end reports a run that
// ended by an exception, the sampler's message kept unchanged: a
// svmh::run_error's own identifier (svmh:phiProposalsExhausted for a start
// far from the data, in phi's search for a proposal; svmh:sizeError for
// controls without a 32-bit row count or result matrices of the wrong size),
// else svmh:indexError (an index out of range), svmh:outOfMemory,
// svmh:sizeError (Armadillo's other logic errors) or svmh:runFailed (any
// other exception, and an empty `failure`). Throws only std::bad_alloc, when
// the texts cannot be copied.
[[nodiscard]] input_problem describe_run_failure(const std::exception_ptr& failure);

}  // namespace svmh

#endif
