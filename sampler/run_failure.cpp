/*
 * Turns a stored exception into an id and a message by rethrowing it, so that the first matching
 * handler picks the id.
 */
#include <svmh/run_failure.h>

#include <new>
#include <stdexcept>

#include <svmh/run_error.h>

namespace svmh {

input_problem describe_run_failure(const std::exception_ptr& failure) {
  if (!failure) {  // rethrowing a null pointer is undefined
    return {"svmh:runFailed", "the run failed with an unknown error"};
  }
  try {
    std::rethrow_exception(failure);
  } catch (const run_error& e) {
    return {e.id(), e.what()};
  } catch (const std::out_of_range& e) {
    // std::out_of_range derives from std::logic_error, so this handler must stay above that one,
    // or index errors would be reported as svmh:sizeError.
    return {"svmh:indexError", e.what()};
  } catch (const std::bad_alloc&) {
    return {"svmh:outOfMemory", "arma::memory::acquire(): out of memory"};
  } catch (const std::logic_error& e) {
    return {"svmh:sizeError", e.what()};
  } catch (const std::exception& e) {
    return {"svmh:runFailed", e.what()};
  } catch (...) {
    return {"svmh:runFailed", "the run failed with an unknown error"};
  }
}

}  // namespace svmh
