#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "literal_path_update.h"
#include "path_update.h"
#include "test_support.h"

using namespace svmh;

namespace {

model_state state_with(double phi, double mu, double sigma, arma::vec h) {
  return {phi, mu, sigma, sigma * sigma, std::move(h)};
}

// The sweep must leave the joint conditional law of (h_0, h_1) invariant. With
// T = 2 both the first point (with its auxiliary predecessor) and the last
// point are exercised; the exact moments come from a grid over the plane.
TEST(PathUpdate, SweepsSampleTheJointConditionalOfTheWholePath) {
  const double k = 1.0, phi = 0.6, mu = -0.5, sigma = 0.8;
  const arma::vec y{0.3, -1.7};
  auto observation = [&](double y_t, double x) {
    return (k / 2) * (y_t - x) - std::exp(y_t - x) / 2;
  };
  auto log_joint = [&](double h0, double h1) {
    const double stationary = (1 - phi * phi) / (sigma * sigma);
    const double e = h1 - mu - phi * (h0 - mu);
    return observation(y(0), h0) + observation(y(1), h1) -
           0.5 * stationary * (h0 - mu) * (h0 - mu) - 0.5 * e * e / (sigma * sigma);
  };
  const int n = 1200;
  const double lo = -9, hi = 5, step = (hi - lo) / n;
  double w = 0, m0 = 0, m1 = 0, s0 = 0, s1 = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double h0 = lo + (i + 0.5) * step, h1 = lo + (j + 0.5) * step;
      const double p = std::exp(log_joint(h0, h1));
      w += p;
      m0 += p * h0;
      m1 += p * h1;
      s0 += p * h0 * h0;
      s1 += p * h1 * h1;
    }
  }
  const double exact[4] = {m0 / w, m1 / w, s0 / w, s1 / w};

  model_state state = state_with(phi, mu, sigma, arma::vec{0.0, 0.0});
  stream rng(2024u);
  const int sweeps = 400000;
  std::vector<double> draws[4];
  for (int i = 0; i < sweeps; ++i) {
    update_path(y, k, state, rng);
    draws[0].push_back(state.h(0));
    draws[1].push_back(state.h(1));
    draws[2].push_back(state.h(0) * state.h(0));
    draws[3].push_back(state.h(1) * state.h(1));
  }
  const char* names[4] = {"E h_0", "E h_1", "E h_0^2", "E h_1^2"};
  for (int q = 0; q < 4; ++q) {
    const chain_mean got = batch_mean(draws[q]);
    EXPECT_NEAR(got.mean, exact[q], 4.5 * got.standard_error) << names[q];
  }
}

// T = 3 has an interior point: its step must have the exact conditional given
// both neighbours, so the sweeps keep the joint law of (h_0, h_1, h_2). The
// exact moments come from a grid over the cube, for a few phi, sigma and y.
TEST(PathUpdate, InteriorPointSamplesItsExactConditional) {
  struct row {
    double phi, sigma;
    arma::vec y;
  };
  const row rows[] = {
      {0.6, 0.8, {0.3, -1.7, 0.9}},
      {0.95, 0.3, {-2.0, 1.5, -0.5}},
      {0.2, 1.2, {1.0, 1.0, -3.0}},
  };
  const double k = 1.0, mu = -0.5;
  for (const row& r : rows) {
    const double phi = r.phi, sigma = r.sigma, s2 = sigma * sigma;
    auto log_joint = [&](const double h[3]) {
      double lp = -0.5 * (1 - phi * phi) / s2 * (h[0] - mu) * (h[0] - mu);
      for (int t = 0; t < 3; ++t) {
        lp += (k / 2) * (r.y(t) - h[t]) - std::exp(r.y(t) - h[t]) / 2;
        if (t > 0) {
          const double e = h[t] - mu - phi * (h[t - 1] - mu);
          lp -= 0.5 * e * e / s2;
        }
      }
      return lp;
    };
    const int n = 140;
    const double lo = -10, hi = 5, step = (hi - lo) / n;
    double w = 0, m[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        for (int l = 0; l < n; ++l) {
          const double h[3] = {lo + (i + 0.5) * step, lo + (j + 0.5) * step, lo + (l + 0.5) * step};
          const double p = std::exp(log_joint(h));
          w += p;
          for (int t = 0; t < 3; ++t) {
            m[t] += p * h[t];
            sq[t] += p * h[t] * h[t];
          }
        }
      }
    }
    model_state state = state_with(phi, mu, sigma, arma::vec{mu, mu, mu});
    path_sweep_workspace ws = make_path_sweep_workspace(r.y, k, state.h);
    stream rng(99u);
    std::vector<double> draws[6];
    for (int i = 0; i < 300000; ++i) {
      update_path(r.y, k, state, rng, ws);
      for (int t = 0; t < 3; ++t) {
        draws[t].push_back(state.h(t));
        draws[3 + t].push_back(state.h(t) * state.h(t));
      }
    }
    for (int q = 0; q < 6; ++q) {
      const double exact = q < 3 ? m[q] / w : sq[q - 3] / w;
      const chain_mean got = batch_mean(draws[q]);
      EXPECT_NEAR(got.mean, exact, 4.5 * got.standard_error)
          << (q < 3 ? "E h_" : "E h_^2 ") << q % 3 << " at phi " << phi << ", sigma " << sigma;
    }
  }
}

// The sweep computes some terms once and carries others between sweeps; over
// many sweeps of random states it must give the literal sweep's bits and
// leave the stream where the literal sweep leaves it.
TEST(PathUpdate, GivesTheLiteralSweepsBitsOnRandomStates) {
  stream gen(777u);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * draw_uniform(gen); };
  const double specials[] = {0.0, -0.0, 1e-300, 700.0, -745.0, 1e300, std::nan(""), INFINITY};
  for (int c = 0; c < 300; ++c) {
    const auto T = static_cast<int32_t>(2 + (c % 40));
    arma::vec y(T), h(T);
    for (arma::uword t = 0; t < y.n_elem; ++t) {
      y(t) = uniform(-12, 4);
      h(t) = uniform(-12, 4);
    }
    double phi = uniform(-1.2, 1.2), mu = uniform(-10, 2), sigma = uniform(0.001, 3),
           k = uniform(0.1, 8);
    if (c % 10 == 9) {  // now and then a value where the arithmetic overflows or is undefined
      const double v = specials[static_cast<std::size_t>(c / 10) % 8];
      switch ((c / 10) % 4) {
        case 0:
          y(static_cast<arma::uword>(c) % y.n_elem) = v;
          break;
        case 1:
          h(static_cast<arma::uword>(c) % h.n_elem) = v;
          break;
        case 2:
          sigma = v;
          break;
        default:
          phi = v;
          break;
      }
    }
    model_state literal = state_with(phi, mu, sigma, h);
    model_state lean = literal;
    path_sweep_workspace ws = make_path_sweep_workspace(y, k, lean.h);
    stream a(static_cast<uint32_t>(c)), b(static_cast<uint32_t>(c));
    for (int sweep = 0; sweep < 20; ++sweep) {
      literal_update_path(y, k, literal, a);
      update_path(y, k, lean, b, ws);
      ASSERT_TRUE(same_bits(lean.h, literal.h)) << "case " << c << ", sweep " << sweep;
      ASSERT_TRUE(a == b) << "case " << c << ", sweep " << sweep;
    }
  }
}

TEST(PathUpdate, NaNRatiosRejectEveryPointButTakeEveryDraw) {
  // A negative sigma2 makes sigma NaN, so every ratio is NaN.
  const arma::vec y = lcg_series(5, 4);
  const arma::vec h{-1.0, 0.5, 0.25, -0.125, 2.0};
  model_state state = state_with(0.9, 0.0, std::sqrt(-1.0), h);
  stream rng(99u);
  update_path(y, 1.0, state, rng);
  EXPECT_TRUE(same_bits(state.h, h));

  stream want(99u);
  draw_normal(want);
  for (int t = 0; t < 5; ++t) {
    draw_normal(want);
    draw_uniform(want);
  }
  EXPECT_TRUE(rng == want);
}

TEST(PathUpdate, CurrentValueWithMinusInfiniteObservationTermIsAlwaysLeft) {
  // exp(y_t - h_t) overflows at h_1 = -1000, so the ratio is +inf and the
  // finite proposal is accepted whatever the uniform draw.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    model_state state = state_with(0.0, 0.0, 1.0, arma::vec{0.0, -1000.0, 0.0});
    stream rng(seed);
    update_path(arma::vec{0.0, 0.0, 0.0}, 1.0, state, rng);
    EXPECT_TRUE(std::isfinite(state.h(1)) && state.h(1) != -1000.0) << seed;
  }
}

TEST(PathUpdate, LengthOneIsTheIndexErrorAtTheFirstPoint) {
  model_state state = state_with(0.5, 0.0, 1.0, arma::vec{0.0});
  stream rng(1u);
  testing::internal::CaptureStderr();
  EXPECT_THROW(update_path(arma::vec{0.0}, 1.0, state, rng), std::out_of_range);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nerror: Mat::operator(): index out of bounds\n");
}

}  // namespace
