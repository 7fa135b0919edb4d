/*
 * Turns a described input problem into a refusal under an id of error_table, and checks that an
 * optional number is whole and within bounds, handing back a problem to report instead of
 * throwing.
 */
#include <svmh/refusal.h>

#include <cmath>

#include <svmh/number_text.h>

namespace svmh {

const char* table_id(const std::string& id) {
  for (const error_spec& e : error_table) {
    if (id == e.id) {
      // The table's own pointer, since one into `id` could dangle once the caller's string is
      // gone.
      return e.id;
    }
  }
  return ids::bad_argument;
}

refusal refusal_of(const input_problem& problem) {
  return refusal(table_id(problem.id), problem.message);
}

std::optional<input_problem> whole_number_problem(const std::string& shown, std::optional<double> v,
                                                  double least, double most, const char* unit) {
  // NaN fails both comparisons; an infinity equals its own trunc, so finite bounds are what keep
  // it out.
  if (v && *v >= least && *v <= most && *v == std::trunc(*v)) {
    return std::nullopt;
  }
  const std::string wanted = "a whole number from " +
                             std::to_string(static_cast<long long>(least)) + " to " +
                             std::to_string(static_cast<long long>(most)) + unit;
  if (!v) {
    return input_problem{ids::bad_argument, shown + " must be " + wanted};
  }
  return input_problem{ids::bad_argument,
                       shown + " is " + number_text(*v) + ", but must be " + wanted};
}

}  // namespace svmh
