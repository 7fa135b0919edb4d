// The block kernel's step for (mu, sigma, phi) given the path's standardised
// innovations: it keeps the innovations and the cached observation terms, and
// its draws have the conditional law given the innovations and y.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "observation_term.h"
#include "phi_interweaving.h"
#include "streams.h"
#include "test_support.h"

using namespace svmh;

namespace {

std::vector<double> innovations(const model_state& s) {
  const arma::uword T = s.h.n_elem;
  std::vector<double> u(T);
  u[0] = (s.h(0) - s.mu) * std::sqrt(1 - s.phi * s.phi) / s.sigma;
  for (arma::uword t = 1; t < T; ++t) {
    u[t] = ((s.h(t) - s.mu) - s.phi * (s.h(t - 1) - s.mu)) / s.sigma;
  }
  return u;
}

std::vector<double> observation_terms(const arma::vec& y, double k, const arma::vec& h) {
  std::vector<double> obs(y.n_elem);
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    obs[t] = observation_term(k * 0.5, y(t), h(t));
  }
  return obs;
}

// Each step leaves the innovations where they were (to rounding), the cached
// terms equal to those of the new path bit for bit, and sigma2 = sigma^2;
// and the step moves (here in a twentieth of the steps or more), on the model on y
// and on the returns. On a series of several chunks of the passes, shared out
// among workers, each chunk's recursion must start where its predecessor's
// ended, or the rebuilt path's innovations break at the chunks' starts.
TEST(PhiInterweaving, KeepsTheInnovationsAndTheCachedTerms) {
  struct run_case {
    int32_t T;
    int32_t workers;
    int steps;
  };
  for (const run_case c : {run_case{60, 1, 200}, run_case{10000, 3, 40}}) {
    const int32_t T = c.T;
    sampler_settings s;
    model_state state{0.9, -0.5, 0.3, 0.09, arma::vec(T)};
    stream rng(5u);
    state.h(0) = -0.5;
    for (int32_t t = 1; t < T; ++t) {
      state.h(t) = -0.5 + 0.9 * (state.h(t - 1) + 0.5) + 0.3 * draw_normal(rng);
    }
    // Data from the path, so that the steps move on the long series too.
    arma::vec y(T);
    for (int32_t t = 0; t < T; ++t) {
      const double e = draw_normal(rng);
      y(t) = state.h(t) + std::log(e * e);
    }
    const worker_pool_handle workers = start_worker_pool(c.workers);
    for (const bool on_returns : {false, true}) {
      SCOPED_TRACE(testing::Message() << "T " << T << (on_returns ? ", returns" : ", y"));
      model_state st = state;
      const arma::vec r = arma::exp(y * 0.5);  // returns whose squares' logs are y
      std::vector<double> obs(T);
      for (int32_t t = 0; t < T; ++t) {
        obs[t] = on_returns
                     ? observation_log_density(normal_return_observations{r.memptr()}, t, st.h(t))
                     : observation_term(s.k * 0.5, y(t), st.h(t));
      }
      phi_noncentred_workspace ws = make_phi_noncentred_workspace(T, workers.get());
      int moves = 0;
      for (int i = 0; i < c.steps; ++i) {
        const std::vector<double> before = innovations(st);
        const double phi = st.phi;
        if (on_returns) {
          interweave_phi(normal_return_observations{r.memptr()}, T, s, st, rng, obs, ws);
        } else {
          interweave_phi(y, s, st, rng, obs, ws);
        }
        moves += st.phi != phi;
        const std::vector<double> after = innovations(st);
        for (int32_t t = 0; t < T; ++t) {
          ASSERT_NEAR(after[t], before[t], 1e-9) << "step " << i << ", t " << t;
          const double term = on_returns ? observation_log_density(
                                               normal_return_observations{r.memptr()}, t, st.h(t))
                                         : observation_term(s.k * 0.5, y(t), st.h(t));
          ASSERT_EQ(obs[t], term) << "step " << i << ", t " << t;
        }
        ASSERT_EQ(st.sigma2, st.sigma * st.sigma);
        ASSERT_TRUE(st.phi > 0 && st.phi < 1 && st.sigma > 0);
      }
      EXPECT_GT(moves, c.steps / 20) << moves;
    }
  }
}

// Run alone, the step keeps u and so samples (mu, sigma, phi) from its
// conditional given u and y, whose means on three points come from a grid:
// prior plus the observation terms of the path rebuilt from u. A wrong prior,
// a spurious Jacobian (the law of h in place of that of u) or a wrong
// rebuilding moves these means by many standard errors.
TEST(PhiInterweaving, SamplesTheConditionalGivenTheInnovations) {
  const arma::vec y = {-1.2, 0.4, -0.3};
  sampler_settings s;
  s.k = 1;
  s.phi_a = 3;
  s.phi_b = 2;
  s.mu_mean = -0.5;
  s.mu_var = 0.3;
  s.sigma2_shape = 4;
  s.sigma2_rate = 0.6;
  const double u[3] = {0.8, -1.1, 0.5};

  // The grid: midpoints, mu within 5 prior sds, sigma in (0, 2.5), phi in (0, 1).
  const int n = 140;
  const double mu_lo = s.mu_mean - 5 * std::sqrt(s.mu_var),
               mu_hi = s.mu_mean + 5 * std::sqrt(s.mu_var);
  double mass = 0, m_mu = 0, m_sigma = 0, m_phi = 0;
  for (int i = 0; i < n; ++i) {
    const double mu = mu_lo + (i + 0.5) * (mu_hi - mu_lo) / n;
    for (int j = 0; j < n; ++j) {
      const double sigma = (j + 0.5) * 2.5 / n;
      for (int l = 0; l < n; ++l) {
        const double phi = (l + 0.5) / n;
        // The prior from the model's laws: mu normal, 1/sigma^2 gamma (the
        // density of sigma carries 2/sigma^3), (phi + 1)/2 Beta.
        const double g = 1 / (sigma * sigma);
        double lp =
            -(mu - s.mu_mean) * (mu - s.mu_mean) / (2 * s.mu_var) +
            ((s.sigma2_shape - 1) * std::log(g) - s.sigma2_rate * g) +
            std::log(2 / (sigma * sigma * sigma)) +
            ((s.phi_a - 1) * std::log((phi + 1) / 2) + (s.phi_b - 1) * std::log((1 - phi) / 2));
        double w = u[0] / std::sqrt(1 - phi * phi);
        for (int t = 0; t < 3; ++t) {
          if (t > 0) {
            w = phi * w + u[t];
          }
          lp += observation_term(0.5, y(t), mu + sigma * w);
        }
        const double p = std::exp(lp);
        mass += p;
        m_mu += p * mu;
        m_sigma += p * sigma;
        m_phi += p * phi;
      }
    }
  }
  const double exact[3] = {m_mu / mass, m_sigma / mass, m_phi / mass};

  model_state st{0.5, s.mu_mean, 0.4, 0.16, arma::vec(3)};
  double w = u[0] / std::sqrt(1 - st.phi * st.phi);
  for (int t = 0; t < 3; ++t) {
    if (t > 0) {
      w = st.phi * w + u[t];
    }
    st.h(t) = st.mu + st.sigma * w;
  }
  std::vector<double> obs = observation_terms(y, s.k, st.h);
  phi_noncentred_workspace ws = make_phi_noncentred_workspace(3);
  stream rng(11u);
  const int batches = 100, per_batch = 4000;
  double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
  for (int b = 0; b < batches; ++b) {
    double batch[3] = {0, 0, 0};
    for (int i = 0; i < per_batch; ++i) {
      interweave_phi(y, s, st, rng, obs, ws);
      batch[0] += st.mu;
      batch[1] += st.sigma;
      batch[2] += st.phi;
    }
    for (int q = 0; q < 3; ++q) {
      sum[q] += batch[q] / per_batch;
      sum2[q] += (batch[q] / per_batch) * (batch[q] / per_batch);
    }
  }
  const char* names[3] = {"mu", "sigma", "phi"};
  for (int q = 0; q < 3; ++q) {
    const double mean = sum[q] / batches;
    const double se = std::sqrt((sum2[q] / batches - mean * mean) / (batches - 1));
    EXPECT_LT(std::fabs(mean - exact[q]), 4.5 * se + 1e-4)
        << names[q] << ": chain " << mean << ", grid " << exact[q] << ", se " << se;
  }
}

}  // namespace
