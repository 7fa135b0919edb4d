#ifndef SVMH_SAMPLER_RUN_ERROR_H
#define SVMH_SAMPLER_RUN_ERROR_H

#include <memory>
#include <stdexcept>
#include <string>

namespace svmh {

// What the sampler itself refuses, under the identifier every front end
// reports it by ("svmh:phiProposalsExhausted", say) and a message that says
// why. Armadillo's own exceptions are not wrapped: an index out of range
// stays std::out_of_range, a size error std::logic_error, an allocation that
// fails std::bad_alloc. Copying never throws, as for every standard exception.
class run_error : public std::runtime_error {
 public:
  // Throws only std::bad_alloc, when the texts cannot be copied.
  run_error(const std::string& id, const std::string& message)
      : std::runtime_error(message), id_(std::make_shared<const std::string>(id)) {}

  // One of error_table's identifiers (error_ids.h), as the input check's are.
  const std::string& id() const noexcept { return *id_; }

 private:
  std::shared_ptr<const std::string> id_;
};

}  // namespace svmh

#endif
