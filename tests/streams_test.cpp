/*
 * Pins down how draws come from a stream: a signed seed is taken by its bits, a uniform scales one
 * 32-bit output, and a gamma takes a scale, checked against a second stream or a known mean.
 */
#include <gtest/gtest.h>

#include <limits>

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

}  // namespace
