// Prices to returns and returns to log squares: the bundled series to the
// bit, the options of the log squares against values by hand, and every
// refusal with the identifier the front ends raise.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <svmh/returns.h>
#include <svmh/table_input.h>
#include "file_support.h"
#include "test_support.h"

using namespace svmh;

namespace {

// These two serve as inputs alone. A NaN equals nothing, itself included, so the tests below
// compare the text of a refusal and not a returned NaN.
const double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();

// Both fields are strings of their own, so they stay valid after the caught exception is gone.
struct refused {
  std::string id, message;
};

// Runs f and turns a refusal into a value, so that a table of cases can compare identifier and
// message side by side. An exception of another type is not caught here and fails the test that
// called it.
template <typename F>
refused refusal_of(F&& f) {
  try {
    f();
  } catch (const svmh::refusal& e) {
    return {e.id, e.what()};
  }
  // No case expects an empty identifier, so a call that wrongly succeeds fails the comparison of
  // the id as well as that of the message.
  return {"", "not refused"};
}

}  // namespace

TEST(Returns, TheBundledSeriesIsTheLogSquaresOfTheBundledPricesToTheBit) {
  const series_input prices = parse_series_text(contents_of(SVMH_PRICES), "prices", {"DAX", ""});
  // The scale of 100 and the default options must be the ones the bundled series was made with,
  // since a change in either shifts the last bits of y.
  const arma::vec y =
      log_squared_returns(returns_from_prices(prices.values, 100), log_square_options{});
  const series_input bundled = parse_series_text(contents_of(SVMH_DAX_SERIES), "y", {});
  // The lengths must agree before the loop, which indexes both vectors by the same t.
  ASSERT_EQ(y.n_elem, bundled.values.n_elem);
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    // Exact equality is meant here, with no tolerance. The assertion stops at the first
    // difference, and t + 1 reports it counted from one.
    ASSERT_EQ(y(t), bundled.values(t)) << "t = " << t + 1;
  }
}

TEST(Returns, PricesGiveScaledLogDifferencesGroupedAsOctaveAndNumpyDo) {
  // The logs are subtracted first and the difference is scaled afterwards. Scaling each log before
  // subtracting is equal on paper but can round differently, which the exact comparisons would
  // catch. The values are about 9.531 and -10.536.
  const arma::vec r = returns_from_prices({100, 110, 99}, 100);
  ASSERT_EQ(r.n_elem, 2u);
  EXPECT_EQ(r(0), 100 * (std::log(110.0) - std::log(100.0)));
  EXPECT_EQ(r(1), 100 * (std::log(99.0) - std::log(110.0)));
  // log(1) is exactly 0, so the fall from 2 to 1 gives -log(2) with no rounding from the
  // subtraction.
  EXPECT_EQ(returns_from_prices({2, 1}, 1)(0), -std::log(2.0));
}

TEST(Returns, PricesThatAreNotPositiveOrTooFewAreRefused) {
  // The messages count prices from one, so the 0 at index 1 is price 2. NaN and infinity have rows
  // of their own because neither is caught by a plain test for p <= 0.
  const struct {
    arma::vec prices;
    std::string message;
  } cases[] = {
      {{}, "at least two prices are needed, but there are none"},
      {{5}, "at least two prices are needed, but there is only 1"},
      {{1, 0, 2}, "price 2 is 0, but every price must be a positive number"},
      {{1, 2, -3}, "price 3 is -3, but every price must be a positive number"},
      {{not_a_number, 2}, "price 1 is nan, but every price must be a positive number"},
      {{1, infinite}, "price 2 is inf, but every price must be a positive number"},
  };
  for (const auto& c : cases) {
    // The result is discarded, since what counts is whether the call throws.
    const refused r = refusal_of([&] { (void)returns_from_prices(c.prices, 100); });
    EXPECT_EQ(r.id, "svmh:badSeries") << c.message;
    EXPECT_EQ(r.message, c.message);
  }
  // A bad scale is checked by exception type alone, with prices that are valid so that nothing
  // else can cause the throw.
  for (double scale : {0.0, -100.0, not_a_number, infinite}) {
    EXPECT_THROW((void)returns_from_prices({1, 2}, scale), std::invalid_argument) << scale;
  }
}

TEST(Returns, LogSquaresDemeanAndTakeAThousandthOfTheVarianceByDefault) {
  const arma::vec r = {1, 2, 3, 6};  // mean 3: d = -2, -1, 0, 3, mean(d^2) = 3.5
  const struct {
    // An offset left unset becomes 0.001 * mean(d^2), here 0.0035. It keeps the third return
    // finite: its d is 0, so y is log(0 + 0.0035). A given offset is added as it stands, as 0.5 is
    // in the third row.
    log_square_options options;
    arma::vec expected;
  } cases[] = {
      {{}, {std::log(4.0035), std::log(1.0035), std::log(0.0035), std::log(9.0035)}},
      // Not demeaned: d = r, mean(r^2) = 12.5.
      {{false, std::nullopt},
       {std::log(1.0125), std::log(4.0125), std::log(9.0125), std::log(36.0125)}},
      {{true, 0.5}, {std::log(4.5), std::log(1.5), std::log(0.5), std::log(9.5)}},
      {{false, 0.0}, {0, std::log(4.0), std::log(9.0), std::log(36.0)}},
  };
  for (const auto& c : cases) {
    const arma::vec y = log_squared_returns(r, c.options);
    ASSERT_EQ(y.n_elem, 4u);
    for (arma::uword t = 0; t < 4; ++t) {
      // The expected logs come from decimals rounded by hand, so they are compared within a
      // tolerance and not to the bit.
      EXPECT_NEAR(y(t), c.expected(t), 1e-13) << "demean " << c.options.demean << ", t " << t;
    }
  }
}

TEST(Returns, LogSquaresRefuseWhatWouldNotBeFiniteWithTheFrontEndsIdentifiers) {
  // Most rows use default options, so the returns alone cause the refusal. The hint about price
  // differences belongs to a NaN in first place: a NaN in second place and a leading -inf get the
  // plain message. For overflow, 1e200 squared is already past the largest double, near 1.8e308,
  // while 1e154 squared is 1e308 and fits, but four of them do not.
  const struct {
    arma::vec r;
    log_square_options options;
    std::string id, message;
  } cases[] = {
      {{}, {}, "svmh:badReturns", "at least two returns are needed, but there are none"},
      {{1.5}, {}, "svmh:badReturns", "at least two returns are needed, but there is only 1"},
      {{1, not_a_number},
       {},
       "svmh:nonFiniteReturns",
       "return 2 is nan, but every return must be finite"},
      {{-infinite, 1},
       {},
       "svmh:nonFiniteReturns",
       "return 1 is -inf, but every return must be finite"},
      // The NaN that starts a difference of prices, with the way out.
      {{not_a_number, 1},
       {},
       "svmh:nonFiniteReturns",
       "return 1 is nan, but every return must be finite (the first difference of prices is "
       "always missing: drop it, or fit the prices themselves)"},
      {{1e200, -1e200},
       {},
       "svmh:badReturns",
       "the returns reach 1e+200, whose squares overflow: rescale them (daily percent returns are "
       "near 1)"},
      // Each square is finite, their sum is not.
      {{1e154, -1e154, 1e154, -1e154},
       {},
       "svmh:badReturns",
       "the returns reach 1e+154, whose squares overflow: rescale them (daily percent returns are "
       "near 1)"},
      {{2, 2, 2},
       {},
       "svmh:badOffset",
       "every return equals the mean return, so the offset 0.001*mean(d^2) is 0 and every y_t "
       "would be log(0)"},
      {{0, 0},
       {false, std::nullopt},
       "svmh:badOffset",
       "every return is 0, so the offset 0.001*mean(d^2) is 0 and every y_t would be log(0)"},
      {{1, 2},
       {true, -1.0},
       "svmh:badOffset",
       "the offset is -1, but must be a finite number >= 0"},
      {{1, 2},
       {true, infinite},
       "svmh:badOffset",
       "the offset is inf, but must be a finite number >= 0"},
      {{1, 0, -1},
       {false, 0.0},
       "svmh:badOffset",
       "the offset is 0, but a return of d = 0 would give y_t = log(0): give an offset > 0"},
  };
  for (const auto& c : cases) {
    const refused r = refusal_of([&] { (void)log_squared_returns(c.r, c.options); });
    EXPECT_EQ(r.id, c.id) << c.message;
    // The whole message is compared, so a change of wording or of number format in the library has
    // to be made here too.
    EXPECT_EQ(r.message, c.message);
  }
}
