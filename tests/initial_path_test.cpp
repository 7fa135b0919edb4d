/*
 * Checks the simulated starting path by redoing its AR(1) recursion by hand from a second stream
 * with the same seed and comparing exactly. This works because the function draws one normal per
 * point, in time order, from its own copy of the stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "initial_path.h"
#include "test_support.h"

using namespace svmh;

namespace {

TEST(InitialPath, FollowsTheRecursionFromItsOwnStreamCopy) {
  const stream init_rng(0u);
  double mu_out = 0, phi01_out = 0, sigma2_out = 0;
  const arma::vec h =
      simulate_initial_path(4, -1.5, 0.9, 0.04, mu_out, phi01_out, sigma2_out, init_rng);
  EXPECT_TRUE(init_rng == stream(0u));  // the caller's stream is untouched

  stream rng(0u);
  const double phi0 = 0.8;  // (0.9 + 0.9) - 1
  // h_0 comes from the stationary law: standard deviation 0.2 / sqrt(1 - 0.64) = 1/3 around -1.5.
  // The order of operations matters, since the comparison is exact.
  double want = (std::sqrt(0.04) / std::sqrt(1 - phi0 * phi0)) * draw_normal(rng) + -1.5;
  ASSERT_EQ(h.n_elem, 4u);
  EXPECT_EQ(h(0), want);
  for (arma::uword t = 1; t < 4; ++t) {
    const double z = draw_normal(rng);
    want = ((1 - phi0) * -1.5 + phi0 * want) + std::sqrt(0.04) * z;
    EXPECT_EQ(h(t), want) << t;
  }
}

TEST(InitialPath, HandsBackTheStartingValuesBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Negative zero and NaN are why bits are compared: == takes -0.0 for 0.0 and never finds NaN
  // equal to itself.
  const double cases[][3] = {{0.1, 0.95, 0.05}, {-0.0, 0.5, 1e-300}, {nan, 1.0, -2.0}};
  for (const auto& c : cases) {
    double mu_out = 1, phi01_out = 1, sigma2_out = 1;
    simulate_initial_path(3, c[0], c[1], c[2], mu_out, phi01_out, sigma2_out, stream(0u));
    EXPECT_EQ(bits_of(mu_out), bits_of(c[0]));
    EXPECT_EQ(bits_of(phi01_out), bits_of(c[1]));
    EXPECT_EQ(bits_of(sigma2_out), bits_of(c[2]));
  }
}

TEST(InitialPath, HalfGivesIndependentPoints) {
  double mu_out, phi01_out, sigma2_out;
  // 0.5 means phi = 0, so no point depends on the one before.
  const arma::vec h =
      simulate_initial_path(3, 2.0, 0.5, 0.25, mu_out, phi01_out, sigma2_out, stream(0u));
  stream rng(0u);
  for (arma::uword t = 0; t < 3; ++t) {
    EXPECT_EQ(h(t), std::sqrt(0.25) * draw_normal(rng) + 2.0) << t;
  }
}

TEST(InitialPath, LengthOneIsOnePointAndLengthZeroTheIndexError) {
  double mu_out = 7, phi01_out = 7, sigma2_out = 7;
  EXPECT_EQ(simulate_initial_path(1, 0, 0.9, 0.1, mu_out, phi01_out, sigma2_out, stream(0u)).n_elem,
            1u);
  // The successful call above overwrote these, so they are set again to show that the failing call
  // leaves them alone.
  mu_out = phi01_out = sigma2_out = 7;
  testing::internal::CaptureStderr();
  EXPECT_THROW(simulate_initial_path(0, 0, 0.9, 0.1, mu_out, phi01_out, sigma2_out, stream(0u)),
               std::out_of_range);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mu_out, 7);  // nothing is handed back on error
  EXPECT_EQ(phi01_out, 7);
  EXPECT_EQ(sigma2_out, 7);
}

}  // namespace
