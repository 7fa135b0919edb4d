#include <svmh/run_failure.h>

#include <new>
#include <stdexcept>

#include "parameter_updates.h"

namespace svmh {

input_problem describe_run_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::out_of_range& e) {
    return {"svmh:indexError", e.what()};
  } catch (const std::bad_alloc&) {
    return {"svmh:outOfMemory", "arma::memory::acquire(): out of memory"};
  } catch (const std::logic_error& e) {
    return {"svmh:sizeError", e.what()};
  } catch (const phi_proposals_exhausted& e) {
    return {"svmh:phiProposalsExhausted", e.what()};
  } catch (const std::exception& e) {
    return {"svmh:runFailed", e.what()};
  } catch (...) {
    return {"svmh:runFailed", "the run failed with an unknown error"};
  }
}

}  // namespace svmh
