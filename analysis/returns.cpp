#include <svmh/returns.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include <svmh/number_text.h>

namespace svmh {

arma::vec log_squared_returns(const arma::vec& r) {
  // One return has no spread to measure: its d is 0 and so is the offset.
  if (r.n_elem < 2) {
    throw std::invalid_argument(std::string("at least two returns are needed, but there ") +
                                (r.n_elem == 0 ? "are none" : "is only 1"));
  }
  double sum = 0;
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    if (!std::isfinite(r(t))) {
      throw std::invalid_argument("return " + std::to_string(t + 1) + " is " + number_text(r(t)) +
                                  ", but every return must be finite");
    }
    sum += r(t);
  }
  const double mean = sum / static_cast<double>(r.n_elem);
  arma::vec d(r.n_elem);
  double squares = 0;
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    d(t) = r(t) - mean;
    squares += d(t) * d(t);
  }
  // Grouped as svmh_log_squared.m computes it, 0.001 * mean(d.^2), so that
  // both front ends give the same y to the last bit.
  const double offset = 0.001 * (squares / static_cast<double>(r.n_elem));
  if (offset == 0) {
    // svmh_log_squared refuses this too: every d_t is 0 and log(0) is -inf.
    throw std::invalid_argument(
        "every return equals the mean return, so the offset 0.001*mean(d^2) is 0 and "
        "every y_t would be log(0)");
  }
  arma::vec y(r.n_elem);
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    y(t) = std::log(d(t) * d(t) + offset);
  }
  return y;
}

}  // namespace svmh
