/*
 * Turns prices into scaled log returns, and returns into the series y = log(d^2 + offset), where d
 * is the return, less the mean if asked. The two steps are separate calls, so returns from
 * elsewhere can enter at the second, which checks them afresh. The offset is the caller's or a
 * small fraction of the mean of d^2, and is settled only after all the squares are known.
 * Unsuitable data are reported as a refusal with an error id, a bad scale as
 * std::invalid_argument.
 */
#include <svmh/error_ids.h>
#include <svmh/returns.h>

#include <cmath>
#include <string>

#include <svmh/number_text.h>
#include <svmh/shared_constants.h>

namespace svmh {

namespace {

void check_returns(const arma::vec& r) {
  if (r.n_elem < 2) {
    throw refusal(ids::bad_returns, std::string("at least two returns are needed, but there ") +
                                        (r.n_elem == 0 ? "are none" : "is only 1"));
  }
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    if (!std::isfinite(r(t))) {
      // A difference of prices starts with a NaN: say how to drop it.
      const bool leading_nan = t == 0 && std::isnan(r(t));
      throw refusal(ids::non_finite_returns,
                    "return " + std::to_string(t + 1) + " is " + number_text(r(t)) +
                        ", but every return must be finite" +
                        (leading_nan ? " (the first difference of prices is always missing: drop "
                                       "it, or fit the prices themselves)"
                                     : ""));
    }
  }
}

// Quotes the largest absolute return as given, not after demeaning, so that the user can find the
// number in the data. r must not be empty, which check_returns has ensured.
[[noreturn]] void refuse_overflow(const arma::vec& r) {
  throw refusal(ids::bad_returns,
                "the returns reach " + number_text(arma::abs(r).max()) +
                    ", whose squares overflow: rescale them (daily percent returns are "
                    "near 1)");
}

}  // namespace

arma::vec returns_from_prices(const arma::vec& prices, double scale, bool missing_days) {
  if (!(std::isfinite(scale) && scale > 0)) {
    throw std::invalid_argument("the scale of the returns is " + number_text(scale) +
                                ", but must be a finite number > 0");
  }
  if (prices.n_elem < 2) {
    throw refusal(ids::bad_series, std::string("at least two prices are needed, but there ") +
                                       (prices.n_elem == 0 ? "are none" : "is only 1"));
  }
  for (arma::uword t = 0; t < prices.n_elem; ++t) {
    // A missing price is let through and makes both returns that touch it NaN: prices 100, NaN,
    // 102 give two NaN returns. log_squared_returns refuses such a series, so the gaps need
    // handling before it.
    if (missing_days && std::isnan(prices(t))) {
      continue;
    }
    if (!(std::isfinite(prices(t)) && prices(t) > 0)) {
      throw refusal(ids::bad_series, "price " + std::to_string(t + 1) + " is " +
                                         number_text(prices(t)) +
                                         ", but every price must be a positive number");
    }
  }
  // One return fewer than prices: r(t - 1) is the move from price t - 1 to price t. Prices 100 and
  // 101 with scale 100 give about 0.995.
  arma::vec r(prices.n_elem - 1);
  for (arma::uword t = 1; t < prices.n_elem; ++t) {
    // Grouped as scale * diff(log(p)) is in Octave and numpy.
    r(t - 1) = scale * (std::log(prices(t)) - std::log(prices(t - 1)));
  }
  return r;
}

arma::vec log_squared_returns(const arma::vec& r, const log_square_options& options) {
  check_returns(r);
  const double n = static_cast<double>(r.n_elem);
  arma::vec d = r;
  if (options.demean) {
    double sum = 0;
    for (arma::uword t = 0; t < r.n_elem; ++t) {
      sum += r(t);
    }
    const double mean = sum / n;
    for (arma::uword t = 0; t < r.n_elem; ++t) {
      d(t) = r(t) - mean;
    }
  }
  double squares = 0;
  bool zero = false;
  for (arma::uword t = 0; t < d.n_elem; ++t) {
    // A finite d can still have an infinite square, from about 1.3e154 upwards, so the product is
    // tested and not d alone.
    if (!std::isfinite(d(t) * d(t))) {
      refuse_overflow(r);
    }
    squares += d(t) * d(t);
    zero = zero || d(t) == 0;
  }
  double offset;
  if (options.offset) {
    offset = *options.offset;
    if (!(std::isfinite(offset) && offset >= 0)) {
      throw refusal(ids::bad_offset,
                    "the offset is " + number_text(offset) + ", but must be a finite number >= 0");
    }
    // `zero` was taken from d, so with demeaning it is a return equal to the mean that counts, not
    // a return of 0.
    if (offset == 0 && zero) {
      throw refusal(ids::bad_offset,
                    "the offset is 0, but a return of d = 0 would give y_t = log(0): "
                    "give an offset > 0");
    }
  } else {
    // Grouped as 0.001 * mean(d.^2) was in Octave, which the bundled series pins.
    const double fraction = shared_constant_value("log_square_offset");
    offset = fraction * (squares / n);
    // Squares that are finite one by one can still overflow in their sum. Only this branch uses
    // the sum, so only here does that matter.
    if (!std::isfinite(offset)) {
      refuse_overflow(r);
    }
    if (offset == 0) {
      throw refusal(ids::bad_offset,
                    std::string(options.demean ? "every return equals the mean return"
                                               : "every return is 0") +
                        ", so the offset " + number_text(fraction) +
                        "*mean(d^2) is 0 and every y_t would be log(0)");
    }
  }
  arma::vec y(d.n_elem);
  for (arma::uword t = 0; t < d.n_elem; ++t) {
    // With returns 1 and 3 demeaned, d is -1 and 1 and the mean square 1; a fraction of 0.001
    // makes the offset 0.001 and each y log(1.001), about 0.001. A positive offset also sets a
    // floor: a day with d = 0 gives log(offset).
    y(t) = std::log(d(t) * d(t) + offset);
  }
  return y;
}

}  // namespace svmh
