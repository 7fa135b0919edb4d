#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/math/special_functions/gamma.hpp>

#include "streams.h"

using namespace svmh;

namespace {

TEST(Streams, SeedIsReadAsTheUnsignedBitPattern) {
  struct row {
    int32_t seed;
    uint32_t as_unsigned;
  };
  const row rows[] = {{-1, 4294967295u},
                      {std::numeric_limits<int32_t>::min(), 2147483648u},
                      {0, 0u},
                      {12345, 12345u}};
  for (const row& r : rows) {
    stream got = seeded_stream(r.seed);
    stream want(r.as_unsigned);
    EXPECT_TRUE(got == want) << r.seed;
    EXPECT_EQ(got(), want()) << r.seed;
  }
}

TEST(Streams, UniformIsOneOutputTimesTwoToTheMinus32) {
  stream a(7u);
  stream b(7u);
  for (int i = 0; i < 10000; ++i) {
    const double u = draw_uniform(a);
    const double want = static_cast<double>(b()) * 2.3283064365386963e-10;
    ASSERT_EQ(u, want) << "draw " << i;
    ASSERT_LT(u, 1.0);
  }
  // Equal states show that no draw took an extra output.
  EXPECT_TRUE(a == b);
}

TEST(Streams, GammaTakesAScaleNotARate) {
  stream rng(3u);
  // Read as a rate, 0.5 would give the mean 4 / 0.5 = 8 instead of 2.
  const double shape = 4.0, scale = 0.5;
  double sum = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    sum += draw_gamma(rng, shape, scale);
  }
  // Mean shape*scale = 2 with standard error sqrt(shape)*scale/sqrt(n) ~ 0.0022.
  EXPECT_NEAR(sum / n, shape * scale, 0.01);
}

// The squeeze's variates are gamma of their shape: the share below each of
// the law's deciles is a tenth. A wrong constant of the envelope (d or c)
// moves the shares by many standard errors (0.00095 each).
TEST(Streams, SqueezedGammaHasTheGammaLawOfItsShape) {
  stream rng(9u);
  for (const double a : {1.0, 1.5, 3.7, 40.0}) {
    const squeeze_gamma g = squeeze_gamma_of(a);
    double deciles[9];
    for (int k = 0; k < 9; ++k) {
      deciles[k] = boost::math::gamma_p_inv(a, (k + 1) / 10.0);
    }
    int below[9] = {};
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
      const double x = draw_gamma(rng, g);
      for (int k = 0; k < 9; ++k) {
        below[k] += x < deciles[k];
      }
    }
    for (int k = 0; k < 9; ++k) {
      EXPECT_NEAR(below[k] / static_cast<double>(n), (k + 1) / 10.0, 0.0045)
          << "shape " << a << ", decile " << k + 1;
    }
  }
}

}  // namespace
