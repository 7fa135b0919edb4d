// The stochastic-variance layer's sweep as a user's sampler calls it: only
// the installed headers are used here, as a program of someone else's would.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include <svmh/stochastic_variance_step.h>
#include "test_support.h"

namespace svmh {
namespace {

// A regression with stochastic-variance errors: r_t = 0.2 + 0.5 x_t + e_t,
// x_t a slow cycle, e_t = exp(h_t/2) u_t with h an AR(1) (mu -0.5, phi 0.9,
// sigma 0.35), drawn by a stream of the test's own.
struct regression_fixture {
  arma::vec r;
  arma::mat X;
};

regression_fixture simulate_regression(int32_t T) {
  std::mt19937_64 gen(20270104);
  std::normal_distribution<double> normal;
  regression_fixture f{arma::vec(T), arma::mat(T, 2)};
  double h = -0.5;
  for (int32_t t = 0; t < T; ++t) {
    h = -0.5 + 0.9 * (h + 0.5) + 0.35 * normal(gen);
    const double x = std::sin(t * 0.07) + 0.3 * normal(gen);
    f.X(t, 0) = 1;
    f.X(t, 1) = x;
    f.r(t) = 0.2 + 0.5 * x + std::exp(h / 2) * normal(gen);
  }
  return f;
}

// r - X beta, each day's mean summed over the columns in order, as the model
// on the returns makes its deviations.
arma::vec regression_errors(const regression_fixture& f, const arma::vec& beta) {
  arma::vec e(f.r.n_elem);
  for (arma::uword t = 0; t < f.r.n_elem; ++t) {
    double m = 0;
    for (arma::uword j = 0; j < f.X.n_cols; ++j) {
      m += f.X(t, j) * beta(j);
    }
    e(t) = f.r(t) - m;
  }
  return e;
}

bool is_stored(int32_t it, const run_controls& c) {
  return it > c.n_burn && (it - c.n_burn) % c.n_thin == 0;
}

// The user's chain: the layer's sweep on e = r - X beta, then beta given the
// path by `draw_beta(h, state)`, stored as run_returns_sampler stores
// (phi, mu, sigma, beta_0, beta_1) and the paths.
sampler_result user_chain(const regression_fixture& f, const sampler_settings& s,
                          const run_controls& c, double beta_mean,
                          const std::function<arma::vec(stochastic_variance_state&)>& draw_beta) {
  stochastic_variance_state state = make_stochastic_variance_state(f.r.n_elem, c.seed, s);
  arma::vec beta(f.X.n_cols, arma::fill::value(beta_mean));
  const int32_t n_keep = compute_n_keep(c);
  sampler_result out{arma::mat(n_keep, 3 + f.X.n_cols), arma::mat(n_keep, f.r.n_elem)};
  arma::uword row = 0;
  for (int32_t it = 1; it <= c.n_iter; ++it) {
    step_stochastic_variance(regression_errors(f, beta), s, state);
    beta = draw_beta(state);
    if (is_stored(it, c)) {
      out.param_draws(row, 0) = state.phi;
      out.param_draws(row, 1) = state.mu;
      out.param_draws(row, 2) = state.sigma;
      out.param_draws.row(row).tail(beta.n_elem) = beta.t();
      out.path_draws.row(row) = state.h.t();
      ++row;
    }
  }
  return out;
}

returns_model regressors_model(const regression_fixture& f) {
  returns_model m;
  m.regressors = f.X;
  m.beta_mean = 0.1;
  m.beta_var = 4;
  return m;
}

// Bit for bit: the layer's sweep and its beta step, both on the state's
// stream, are the steps and draws of the model on the returns with
// regressors and normal errors.
TEST(StochasticVarianceStep, RegressionOnTheLayerIsTheRegressorsModelBitForBit) {
  const regression_fixture f = simulate_regression(150);
  const returns_model m = regressors_model(f);
  const sampler_settings s = typical_settings();
  const run_controls c{400, 100, 3, 11};
  const sampler_result model = run_returns_sampler(f.r, m, s, c, {});
  const sampler_result user = user_chain(f, s, c, m.beta_mean, [&](stochastic_variance_state& st) {
    return draw_regression_coefficients(f.r, f.X, st.h, m.beta_mean, m.beta_var, st.stream);
  });
  EXPECT_TRUE(same_bits(user.param_draws, model.param_draws));
  EXPECT_TRUE(same_bits(user.path_draws, model.path_draws));
}

// The user's own Gaussian draw of beta | h: precision I/v + sum_t exp(-h_t)
// x_t x_t', its Cholesky factor by hand, normals of the user's stream.
struct own_beta_step {
  const regression_fixture& f;
  double mean, var;
  std::mt19937_64 gen{99};
  std::normal_distribution<double> normal{};

  arma::vec operator()(const arma::vec& h) {
    const arma::uword p = f.X.n_cols;
    arma::mat P = arma::eye(p, p) / var;
    arma::vec b(p, arma::fill::value(mean / var));
    for (arma::uword t = 0; t < f.r.n_elem; ++t) {
      const double w = std::exp(-h(t));
      for (arma::uword i = 0; i < p; ++i) {
        b(i) += w * f.X(t, i) * f.r(t);
        for (arma::uword j = 0; j < p; ++j) {
          P(i, j) += w * f.X(t, i) * f.X(t, j);
        }
      }
    }
    arma::mat L(p, p, arma::fill::zeros);  // P = L L'
    for (arma::uword j = 0; j < p; ++j) {
      double d = P(j, j);
      for (arma::uword k = 0; k < j; ++k) {
        d -= L(j, k) * L(j, k);
      }
      L(j, j) = std::sqrt(d);
      for (arma::uword i = j + 1; i < p; ++i) {
        double v = P(i, j);
        for (arma::uword k = 0; k < j; ++k) {
          v -= L(i, k) * L(j, k);
        }
        L(i, j) = v / L(j, j);
      }
    }
    // beta = L'^{-1} (L^{-1} b + z): mean P^{-1} b, covariance P^{-1}.
    arma::vec x(p);
    for (arma::uword i = 0; i < p; ++i) {
      double v = b(i);
      for (arma::uword k = 0; k < i; ++k) {
        v -= L(i, k) * x(k);
      }
      x(i) = v / L(i, i) + normal(gen);
    }
    for (arma::uword i = p; i-- > 0;) {
      double v = x(i);
      for (arma::uword k = i + 1; k < p; ++k) {
        v -= L(k, i) * x(k);
      }
      x(i) = v / L(i, i);
    }
    return x;
  }
};

std::vector<double> column_of(const arma::mat& m, arma::uword j) {
  return arma::conv_to<std::vector<double>>::from(m.col(j));
}

// A chain's mean and sd with their batch-means standard errors (the sd's
// by the delta method on the squared deviations' batch means).
struct moments {
  chain_mean mean, sd;
};

moments moments_of(const std::vector<double>& x) {
  const chain_mean m = batch_mean(x, 50);
  std::vector<double> squares(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    squares[i] = (x[i] - m.mean) * (x[i] - m.mean);
  }
  const chain_mean v = batch_mean(squares, 50);
  const double sd = std::sqrt(v.mean);
  return {m, {sd, v.standard_error / (2 * sd)}};
}

double z_of(const chain_mean& a, const chain_mean& b) {
  return (a.mean - b.mean) / std::hypot(a.standard_error, b.standard_error);
}

// In law: with the user's own beta step (other draws, so another chain of
// the same posterior), the posterior means and sds of phi, mu, sigma and
// beta agree with the model's within Monte-Carlo error.
TEST(StochasticVarianceStep, RegressionWithOwnBetaStepHasTheModelsPosterior) {
  const regression_fixture f = simulate_regression(200);
  const returns_model m = regressors_model(f);
  const sampler_settings s = typical_settings();
  const sampler_result model = run_returns_sampler(f.r, m, s, {41000, 1000, 4, 3}, {});
  own_beta_step beta{f, m.beta_mean, m.beta_var};
  const sampler_result user = user_chain(f, s, {41000, 1000, 4, 8}, m.beta_mean,
                                         [&](stochastic_variance_state& st) { return beta(st.h); });
  const char* names[] = {"phi", "mu", "sigma", "beta_0", "beta_1"};
  for (arma::uword j = 0; j < 5; ++j) {
    const moments a = moments_of(column_of(user.param_draws, j));
    const moments b = moments_of(column_of(model.param_draws, j));
    EXPECT_LT(std::abs(z_of(a.mean, b.mean)), 4)
        << names[j] << " mean " << a.mean.mean << " vs " << b.mean.mean;
    EXPECT_LT(std::abs(z_of(a.sd, b.sd)), 4)
        << names[j] << " sd " << a.sd.mean << " vs " << b.sd.mean;
  }
  // The fixture's slope is found: the comparison is of a posterior with content.
  EXPECT_NEAR(arma::mean(user.param_draws.col(4)), 0.5, 0.15);
}

std::vector<double> trace_of(stochastic_variance_state& state, const arma::vec& e, int sweeps) {
  std::vector<double> trace;
  for (int i = 0; i < sweeps; ++i) {
    step_stochastic_variance(e, typical_settings(), state);
    trace.insert(trace.end(), {state.phi, state.mu, state.sigma, state.sigma2});
    trace.insert(trace.end(), state.h.begin(), state.h.end());
  }
  return trace;
}

bool same_trace(const std::vector<double>& a, const std::vector<double>& b) {
  return same_bits(arma::mat(a), arma::mat(b));
}

// A seed fixes the sweeps: two states of one seed, or of one seed on other
// thread counts, draw the same; another seed draws otherwise; a state made
// from given values starts from them.
TEST(StochasticVarianceStep, StatesOfOneSeedSweepAlike) {
  const regression_fixture f = simulate_regression(130);
  const sampler_settings s = typical_settings();
  stochastic_variance_state a = make_stochastic_variance_state(130, 5, s);
  stochastic_variance_state b = make_stochastic_variance_state(130, 5, s);
  stochastic_variance_state threaded = make_stochastic_variance_state(130, 5, s, 3);
  stochastic_variance_state other = make_stochastic_variance_state(130, 6, s);
  EXPECT_EQ(a.phi, s.phi01_init * 2 - 1);
  EXPECT_EQ(a.sigma2, s.sigma2_init);
  const std::vector<double> first = trace_of(a, f.r, 30);
  EXPECT_TRUE(same_trace(first, trace_of(b, f.r, 30)));
  EXPECT_TRUE(same_trace(first, trace_of(threaded, f.r, 30)));
  EXPECT_FALSE(same_trace(first, trace_of(other, f.r, 30)));

  const arma::vec h0(130, arma::fill::value(-1.0));
  stochastic_variance_state c = make_stochastic_variance_state(h0, 0.8, -1, 0.1, 5);
  stochastic_variance_state d = make_stochastic_variance_state(h0, 0.8, -1, 0.1, 5);
  EXPECT_EQ(c.sigma, std::sqrt(0.1));
  EXPECT_TRUE(same_bits(c.h, h0));
  EXPECT_TRUE(same_trace(trace_of(c, f.r, 10), trace_of(d, f.r, 10)));
  EXPECT_EQ(draw_normal(c.stream), draw_normal(d.stream));
  EXPECT_EQ(draw_uniform(c.stream), draw_uniform(d.stream));
}

// What each check refuses, by its identifier, and that a refused sweep moves
// nothing: after it the state sweeps as its untouched twin does.
TEST(StochasticVarianceStep, RefusesBadInputsAndMovesNothing) {
  const int32_t T = 40;
  const sampler_settings s = typical_settings();
  const arma::vec e = simulate_regression(T).r;
  const arma::vec h(T, arma::fill::zeros);
  const arma::mat X(T, 2, arma::fill::ones);
  sampler_settings bad_prior = s;
  bad_prior.phi_b = 0;
  sampler_settings nan_mu_var = s;
  nan_mu_var.mu_var = NAN;
  sampler_settings any_k = s;
  any_k.k = -3;  // the log squares' k is not read

  struct refusal_case {
    const char* what;
    std::function<void()> call;
    const char* id;
  };
  auto sweep = [&](const arma::vec& errors, const sampler_settings& settings,
                   const std::function<void(stochastic_variance_state&)>& change) {
    return [=, &s]() {
      stochastic_variance_state st = make_stochastic_variance_state(T, 1, s);
      change(st);
      step_stochastic_variance(errors, settings, st);
    };
  };
  auto same = [](stochastic_variance_state&) {};
  arma::vec with_nan = e;
  with_nan(7) = NAN;
  arma::vec with_inf = e;
  with_inf(0) = -INFINITY;
  arma::mat X_inf = X;
  X_inf(3, 1) = INFINITY;
  const std::vector<refusal_case> cases = {
      {"T = 1", [&] { (void)make_stochastic_variance_state(1, 1, s); }, "svmh:shortSeries"},
      {"no threads", [&] { (void)make_stochastic_variance_state(T, 1, s, 0); }, "svmh:badControl"},
      {"a prior out of range", [&] { (void)make_stochastic_variance_state(T, 1, bad_prior); },
       "svmh:badSetting"},
      {"a path of one value",
       [&] { (void)make_stochastic_variance_state(arma::vec{0.0}, 0.5, 0, 1, 1); },
       "svmh:shortSeries"},
      {"a path with NaN", [&] { (void)make_stochastic_variance_state(with_nan, 0.5, 0, 1, 1); },
       "svmh:badArgument"},
      {"phi = 1", [&] { (void)make_stochastic_variance_state(h, 1, 0, 1, 1); }, "svmh:badArgument"},
      {"sigma2 = 0", [&] { (void)make_stochastic_variance_state(h, 0.5, 0, 0, 1); },
       "svmh:badArgument"},
      {"mu infinite", [&] { (void)make_stochastic_variance_state(h, 0.5, INFINITY, 1, 1); },
       "svmh:badArgument"},
      {"errors one short", sweep(e.head(T - 1), s, same), "svmh:sizeError"},
      {"an error NaN", sweep(with_nan, s, same), "svmh:nonFiniteSeries"},
      {"an error infinite", sweep(with_inf, s, same), "svmh:nonFiniteSeries"},
      {"a sweep's prior NaN", sweep(e, nan_mu_var, same), "svmh:nonFiniteSetting"},
      {"the path resized", sweep(e, s, [](stochastic_variance_state& st) { st.h.resize(T + 1); }),
       "svmh:sizeError"},
      {"phi set out of range", sweep(e, s, [](stochastic_variance_state& st) { st.phi = -1; }),
       "svmh:badArgument"},
      {"a state moved from",
       sweep(e, s, [](stochastic_variance_state& st) { auto gone = std::move(st); }),
       "svmh:badArgument"},
      {"X one row short",
       [&] {
         auto st = make_stochastic_variance_state(T, 1, s);
         (void)draw_regression_coefficients(e, X.head_rows(T - 1), h, 0, 1, st.stream);
       },
       "svmh:sizeError"},
      {"X of no column",
       [&] {
         auto st = make_stochastic_variance_state(T, 1, s);
         (void)draw_regression_coefficients(e, arma::mat(T, 0), h, 0, 1, st.stream);
       },
       "svmh:sizeError"},
      {"X infinite",
       [&] {
         auto st = make_stochastic_variance_state(T, 1, s);
         (void)draw_regression_coefficients(e, X_inf, h, 0, 1, st.stream);
       },
       "svmh:badRegressors"},
      {"r NaN",
       [&] {
         auto st = make_stochastic_variance_state(T, 1, s);
         (void)draw_regression_coefficients(with_nan, X, h, 0, 1, st.stream);
       },
       "svmh:nonFiniteSeries"},
      {"beta_var 0",
       [&] {
         auto st = make_stochastic_variance_state(T, 1, s);
         (void)draw_regression_coefficients(e, X, h, 0, 0, st.stream);
       },
       "svmh:badModel"},
      {"a stream never made",
       [&] {
         variance_stream none;
         (void)draw_normal(none);
       },
       "svmh:badArgument"},
  };
  for (const refusal_case& c : cases) {
    EXPECT_EQ(run_error_of(c.call).rfind(std::string(c.id) + ": ", 0), 0u)
        << c.what << ": " << run_error_of(c.call);
  }

  // A refused sweep draws nothing and moves nothing.
  stochastic_variance_state refused = make_stochastic_variance_state(T, 4, s);
  stochastic_variance_state twin = make_stochastic_variance_state(T, 4, s);
  EXPECT_NE(run_error_of([&] { step_stochastic_variance(with_nan, s, refused); }), "no run_error");
  EXPECT_TRUE(same_trace(trace_of(refused, e, 3), trace_of(twin, e, 3)));
  // k is not a prior of the layer's.
  EXPECT_EQ(run_error_of([&] { step_stochastic_variance(e, any_k, refused); }), "no run_error");
}

}  // namespace
}  // namespace svmh
