/*
 * Looks up shared constants by name, throwing for an unknown one, and builds the default run
 * controls from them.
 */
#include <svmh/shared_constants.h>

#include <stdexcept>
#include <string>

namespace svmh {

double shared_constant_value(std::string_view name) {
  for (const shared_constant& c : shared_constants) {
    if (name == c.name) {
      return c.value;
    }
  }
  throw std::out_of_range("no shared constant named '" + std::string(name) + "'");
}

run_controls default_run_controls() {
  return {static_cast<int32_t>(shared_constant_value("n_iter")),
          static_cast<int32_t>(shared_constant_value("n_burn")),
          static_cast<int32_t>(shared_constant_value("n_thin")),
          static_cast<int32_t>(shared_constant_value("seed"))};
}

int32_t default_forecast_seed(int32_t run_seed) {
  // The complement differs from every run_seed and, unlike negation, cannot overflow: 0 gives -1.
  return ~run_seed;
}

}  // namespace svmh
