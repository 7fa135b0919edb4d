/*
 * Turns a captured exception into an error id and a message by rethrowing it and letting the first
 * matching handler classify it.
 */
#include <svmh/error_ids.h>
#include <svmh/run_failure.h>

#include <new>
#include <stdexcept>

#include <svmh/run_error.h>

namespace svmh {

input_problem describe_run_failure(const std::exception_ptr& failure) {
  if (!failure) {  // rethrowing a null pointer is undefined
    return {ids::run_failed, "the run failed with an unknown error"};
  }
  try {
    std::rethrow_exception(failure);
  } catch (const run_error& e) {
    return {e.id(), e.what()};
  } catch (const std::out_of_range& e) {
    // std::out_of_range derives from std::logic_error, so its handler must stay above that one;
    // otherwise index errors would carry size_error.
    return {ids::index_error, e.what()};
  } catch (const std::bad_alloc&) {
    return {ids::out_of_memory, "arma::memory::acquire(): out of memory"};
  } catch (const std::logic_error& e) {
    return {ids::size_error, e.what()};
  } catch (const std::exception& e) {
    return {ids::run_failed, e.what()};
  } catch (...) {
    return {ids::run_failed, "the run failed with an unknown error"};
  }
}

}  // namespace svmh
