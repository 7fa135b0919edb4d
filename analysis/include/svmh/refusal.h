#ifndef SVMH_REFUSAL_H
#define SVMH_REFUSAL_H

#include <optional>
#include <stdexcept>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/input_check.h>

namespace svmh {

// An input the library refuses, with the identifier every front end reports
// it by (one of error_table's) and a message that names the input. It is an
// std::invalid_argument, so that a caller that needs only the message takes
// it as one; a plain std::invalid_argument is reported as svmh:badArgument.
struct refusal : std::invalid_argument {
  refusal(const char* identifier, const std::string& message)
      : std::invalid_argument(message), id(identifier) {}
  const char* id;
};

// The identifier of a refusal caught as std::invalid_argument: its own, or
// svmh:badArgument. Throws nothing.
[[nodiscard]] inline const char* refusal_id(const std::invalid_argument& e) {
  const auto* r = dynamic_cast<const refusal*>(&e);
  return r != nullptr ? r->id : ids::bad_argument;
}

// The table's own text of an identifier, which outlives any copy of it;
// svmh:badArgument for one the table does not hold. Throws nothing.
[[nodiscard]] const char* table_id(const std::string& id);

// The refusal of a problem a check found. Throws only std::bad_alloc.
[[nodiscard]] refusal refusal_of(const input_problem& problem);

// None when v is a whole number from least to most; else svmh:badArgument,
// "<shown> is <v>, but must be a whole number from <least> to <most><unit>"
// ("<shown> must be ..." when v is not given). Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> whole_number_problem(const std::string& shown,
                                                                std::optional<double> v,
                                                                double least, double most,
                                                                const char* unit = "");

}  // namespace svmh

#endif
