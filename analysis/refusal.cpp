#include <svmh/refusal.h>

namespace svmh {

const char* table_id(const std::string& id) {
  for (const error_spec& e : error_table) {
    if (id == e.id) {
      return e.id;
    }
  }
  return ids::bad_argument;
}

refusal refusal_of(const input_problem& problem) {
  return refusal(table_id(problem.id), problem.message);
}

}  // namespace svmh
