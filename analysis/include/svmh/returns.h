#ifndef SVMH_RETURNS_H
#define SVMH_RETURNS_H

#include <optional>
#include <stdexcept>
#include <string>

#include <armadillo>

#include <svmh/refusal.h>

namespace svmh {

// A series of prices or returns that cannot become the model's observations
// is a refusal (refusal.h): svmh:badSeries for prices, svmh:badReturns,
// svmh:nonFiniteReturns or svmh:badOffset for returns.

// Log returns scale * (log p_t - log p_{t-1}), t = 2..T: percent for the
// shared price_scale, 100. Throws refusal for fewer than two prices
// or one that is not a positive finite number, and std::invalid_argument for
// a scale that is not a finite number > 0.
// With missing_days, a NaN price is a missing day: the returns on either
// side of it are NaN.
arma::vec returns_from_prices(const arma::vec& prices, double scale, bool missing_days = false);

// How returns become log squares.
struct log_square_options {
  bool demean = true;            // d = r - mean(r); false: d = r
  std::optional<double> offset;  // c; by default log_square_offset (0.001) * mean(d^2)
};

// The observation series of the model from returns: y_t = log(d_t^2 + c).
// By default c is a thousandth of the sample variance of d: it scales with
// the returns (percent or not), moves a typical y_t by about 0.001, and puts
// a zero return near log(variance) - 6.9, inside the long left tail of
// log chi-square(1), instead of at log(0). Throws refusal for fewer
// than two returns (one has no spread: its d is 0 and so is the offset), a
// return that is not finite, returns whose squares overflow, an offset that
// is not a finite number >= 0, and an offset of 0 beside a d_t of 0.
arma::vec log_squared_returns(const arma::vec& r, const log_square_options& options = {});

}  // namespace svmh

#endif
