#ifndef SVMH_SAMPLER_RUN_FAILURE_H
#define SVMH_SAMPLER_RUN_FAILURE_H

#include <exception>

#include <svmh/input_check.h>

namespace svmh {

// The identifier and message under which every front end reports a run that
// ended by an exception, the sampler's message kept unchanged:
// svmh:indexError (an index out of range), svmh:outOfMemory, svmh:sizeError,
// svmh:phiProposalsExhausted (a start far from the data, in phi's search for
// a proposal) or svmh:runFailed.
input_problem describe_run_failure(const std::exception_ptr& failure);

}  // namespace svmh

#endif
