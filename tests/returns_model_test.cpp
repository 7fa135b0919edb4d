// The block kernel's model on the returns themselves: the observation term's
// derivatives, its mode search, and a run's chain.

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>

#include <svmh/returns_model.h>
#include "block_path_update.h"
#include "leverage_path_update.h"
#include "observation_models.h"
#include "test_support.h"

using namespace svmh;

namespace {

const double missing = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// log N(r; 0, exp(h)) written out in full.
double normal_log_density(double r, double h) {
  const double pi = 3.14159265358979323846;
  return -0.5 * std::log(2 * pi) - 0.5 * h - 0.5 * r * r / std::exp(h);
}

TEST(NormalReturns, LogDensityDiffersFromTheNormalLawByAConstantInH) {
  for (double r : {0.0, 1e-7, 0.4, -1.3, 2.0, 75.0}) {
    const normal_return_observations m{&r};
    for (double h : {-6.0, -1.0, 0.5, 3.0, 9.0}) {
      EXPECT_NEAR(observation_log_density(m, 0, h) - observation_log_density(m, 0, 0.0),
                  normal_log_density(r, h) - normal_log_density(r, 0.0), 1e-9 * (1 + r * r))
          << "r " << r << " h " << h;
    }
  }
}

// Central differences of the log-density and of its slope, against the slope
// and curvature; a model's table of (observation, h).
template <typename Model>
void expect_derivatives_match_differences(const Model& m, const char* name, double h) {
  const double step = 1e-5;
  const observation_slope s = observation_derivatives(m, 0, h);
  const double gradient =
      (observation_log_density(m, 0, h + step) - observation_log_density(m, 0, h - step)) /
      (2 * step);
  const double curvature = -(observation_derivatives(m, 0, h + step).gradient -
                             observation_derivatives(m, 0, h - step).gradient) /
                           (2 * step);
  const double scale = 1 + std::fabs(s.gradient) + std::fabs(s.curvature);
  EXPECT_NEAR(s.gradient, gradient, 1e-6 * scale) << name << " h " << h;
  EXPECT_NEAR(s.curvature, curvature, 1e-6 * scale) << name << " h " << h;
}

TEST(ObservationModels, DerivativesMatchFiniteDifferences) {
  for (double h : {-4.0, -0.7, 0.0, 1.5, 6.0}) {
    for (double r : {0.0, 1e-6, 0.3, -1.0, 2.5, 40.0}) {
      expect_derivatives_match_differences(normal_return_observations{&r}, "normal returns", h);
    }
    for (double y : {-9.0, -1.0, 0.0, 2.0}) {
      for (double half_k : {0.5, 2.0}) {
        expect_derivatives_match_differences(log_chi_square_observations{&y, half_k},
                                             "log chi-square", h);
      }
    }
  }
}

// The leverage model's day terms in (h_t, h_{t+1}): central differences of the
// log-density and of the slopes against the slopes and the curvatures (the
// Gauss-Newton part plus the remainder), for days with a next shock and for
// the last day, over a table of z-scores, rho and points.
TEST(LeverageReturns, DerivativesMatchFiniteDifferences) {
  const double step = 1e-5;
  for (double z : {0.0, 1e-6, 0.4, -1.3, 3.0, 25.0}) {
    for (double rho : {-0.9, -0.3, 0.0, 0.6}) {
      const double zs[] = {z, z};
      const leverage_return_observations m{zs, 2, -0.4, 0.93, 0.3, rho};
      for (int32_t t : {0, 1}) {
        for (double x : {-3.0, 0.0, 1.7}) {
          for (double next : {-2.5, 0.2, 2.0}) {
            auto f = [&](double a, double b) { return observation_log_density(m, t, a, b); };
            auto slope = [&](double a, double b) { return observation_derivatives(m, t, a, b); };
            const leverage_slope s = slope(x, next);
            const double gx = (f(x + step, next) - f(x - step, next)) / (2 * step);
            const double gn = (f(x, next + step) - f(x, next - step)) / (2 * step);
            const double cxx =
                -(slope(x + step, next).gradient - slope(x - step, next).gradient) / (2 * step);
            const double cxn =
                -(slope(x, next + step).gradient - slope(x, next - step).gradient) / (2 * step);
            const double cnn =
                -(slope(x, next + step).gradient_next - slope(x, next - step).gradient_next) /
                (2 * step);
            const double scale = 1 + std::fabs(s.gradient) + std::fabs(s.gauss_newton) +
                                 std::fabs(s.remainder) + std::fabs(s.curvature_next);
            const char* day = t == 0 ? "a day with a next shock" : "the last day";
            EXPECT_NEAR(s.gradient, gx, 1e-6 * scale) << day << " z " << z << " rho " << rho;
            EXPECT_NEAR(s.gradient_next, gn, 1e-6 * scale) << day << " z " << z << " rho " << rho;
            EXPECT_NEAR(s.gauss_newton + s.remainder, cxx, 1e-6 * scale)
                << day << " z " << z << " rho " << rho;
            EXPECT_NEAR(s.cross, cxn, 1e-6 * scale) << day << " z " << z << " rho " << rho;
            EXPECT_NEAR(s.curvature_next, cnn, 1e-6 * scale) << day << " z " << z << " rho " << rho;
            EXPECT_GE(s.gauss_newton * s.curvature_next, s.cross * s.cross * (1 - 1e-12));
          }
        }
      }
    }
  }
}

// The term against the normal law of z_t given eta_t written out, as a
// difference in (h_t, h_{t+1}) (the constants drop); a missing day has none.
TEST(LeverageReturns, LogDensityIsTheConditionalNormalLawOfTheDay) {
  const double mu = -0.4, phi = 0.93, sigma = 0.3, rho = -0.55;
  auto written_out = [&](double d, double x, double next) {
    const double eta = (next - mu - phi * (x - mu)) / sigma;
    const double s2 = (1 - rho * rho) * std::exp(x);
    const double mean = rho * eta * std::exp(0.5 * x);
    return -0.5 * std::log(s2) - 0.5 * (d - mean) * (d - mean) / s2;
  };
  const double zs[] = {0.7, missing, -1.9};
  const leverage_return_observations m{zs, 3, mu, phi, sigma, rho};
  for (double x : {-2.0, 0.3}) {
    for (double next : {-1.0, 0.8}) {
      EXPECT_NEAR(observation_log_density(m, 0, x, next) - observation_log_density(m, 0, 0, 0),
                  written_out(0.7, x, next) - written_out(0.7, 0, 0), 1e-12);
      EXPECT_EQ(observation_log_density(m, 1, x, next), 0.0);
      EXPECT_EQ(observation_derivatives(m, 1, x, next).gradient, 0.0);
      EXPECT_NEAR(observation_log_density(m, 2, x, next) - observation_log_density(m, 2, 0, 0),
                  normal_log_density(-1.9, x) - normal_log_density(-1.9, 0), 1e-12);
    }
  }
}

TEST(NormalReturns, AMissingDayHasNoObservationTermAndAZeroReturnOnlyItsScale) {
  const double r[] = {missing, 0.0};
  const normal_return_observations m{r};
  for (double h : {-800.0, -3.0, 0.0, 4.0, 800.0}) {
    EXPECT_EQ(observation_log_density(m, 0, h), 0.0);
    EXPECT_EQ(observation_derivatives(m, 0, h).gradient, 0.0);
    EXPECT_EQ(observation_derivatives(m, 0, h).curvature, 0.0);
    // exp(-h) overflows below h = -709; a zero return must still give -h/2.
    EXPECT_EQ(observation_log_density(m, 1, h), -0.5 * h);
    EXPECT_EQ(observation_derivatives(m, 1, h).gradient, -0.5);
    EXPECT_EQ(observation_derivatives(m, 1, h).curvature, 0.0);
  }
}

// The block's exact log conditional given the rest of the path, from the
// AR(1) prior and the normal law of the returns written out, maximised one
// point at a time (bisection on each point's derivative) until nothing moves:
// a reference for the kernel's Newton mode.
struct path_setting {
  double phi, mu, sigma2;
};

double point_derivative(const std::vector<double>& r, const std::vector<double>& h,
                        const path_setting& p, int t) {
  const int T = static_cast<int>(h.size());
  double g = std::isnan(r[t]) ? 0 : -0.5 + 0.5 * r[t] * r[t] * std::exp(-h[t]);
  const double d = h[t] - p.mu;
  if (t == 0) {
    g -= (1 - p.phi * p.phi) * d / p.sigma2;
  } else {
    g -= (d - p.phi * (h[t - 1] - p.mu)) / p.sigma2;
  }
  if (t + 1 < T) {
    g += p.phi * ((h[t + 1] - p.mu) - p.phi * d) / p.sigma2;
  }
  return g;
}

std::vector<double> reference_mode(const std::vector<double>& r, std::vector<double> h,
                                   const path_setting& p, int a, int end) {
  for (int sweep = 0; sweep < 5000; ++sweep) {
    double moved = 0;
    for (int t = a; t < end; ++t) {
      double lo = -60, hi = 60;
      const double before = h[t];
      for (int i = 0; i < 200; ++i) {
        h[t] = 0.5 * (lo + hi);
        (point_derivative(r, h, p, t) > 0 ? lo : hi) = h[t];
      }
      moved = std::max(moved, std::fabs(h[t] - before));
    }
    if (moved < 1e-13) {
      break;
    }
  }
  return std::vector<double>(h.begin() + a, h.begin() + end);
}

struct mode_case {
  const char* name;
  std::vector<double> block_returns;  // the returns of points 5..12
};

TEST(NormalReturns, BlockModeSearchConvergesToTheConditionalsMode) {
  const mode_case cases[] = {
      {"zero returns", std::vector<double>(8, 0.0)},
      {"tiny returns", {1e-9, -1e-9, 1e-8, 0.0, 1e-9, -1e-10, 1e-9, 1e-9}},
      {"huge returns", {800.0, -1000.0, 650.0, 900.0, -700.0, 1000.0, 850.0, -900.0}},
      {"a block of missing days", std::vector<double>(8, missing)},
      {"mixed", {0.3, missing, 0.0, 40.0, missing, -2.0, 1e-9, missing}},
  };
  const path_setting p{0.95, -0.5, 0.05};
  for (const mode_case& c : cases) {
    std::vector<double> r(20, 0.8);
    std::copy(c.block_returns.begin(), c.block_returns.end(), r.begin() + 5);
    std::vector<double> h(20);
    for (int t = 0; t < 20; ++t) {
      h[t] = -0.5 + 0.3 * std::sin(t);
    }
    model_state state{p.phi, p.mu, std::sqrt(p.sigma2), p.sigma2, arma::vec(h)};
    const normal_return_observations returns{r.data()};
    block_sweep_workspace ws = make_block_sweep_workspace(returns, 20, state.h, 8);
    // The sweep's tolerance leaves the mode for the proposal rough; a tight
    // one shows the search's way to it.
    const block_mode_search found = find_block_mode_of(returns, 20, state, 5, 13, ws, 1e-6);
    EXPECT_TRUE(found.converged) << c.name;
    const std::vector<double> expected = reference_mode(r, h, p, 5, 13);
    for (int i = 0; i < 8; ++i) {
      EXPECT_NEAR(found.mode[i], expected[i], 1e-4) << c.name << " point " << 5 + i;
    }
  }
}

// The leverage kernel's mode search: with rho = 0 it finds the normal
// model's mode; with rho far from 0 the slope of the block's log conditional,
// written out from the AR(1) law of the path and the normal law of each z_t
// given eta_t and taken by central differences, is 0 at the mode it finds.
TEST(LeverageReturns, BlockModeSearchFindsTheConditionalsMode) {
  const path_setting p{0.95, -0.5, 0.05};
  std::vector<double> r(20, 0.8);
  const double block[] = {0.3, missing, 0.0, 40.0, missing, -2.0, 1e-9, missing};
  std::copy(block, block + 8, r.begin() + 5);
  std::vector<double> h(20);
  for (int t = 0; t < 20; ++t) {
    h[t] = -0.5 + 0.3 * std::sin(t);
  }
  const model_state state{p.phi, p.mu, std::sqrt(p.sigma2), p.sigma2, arma::vec(h)};
  block_sweep_workspace ws =
      make_block_sweep_workspace(normal_return_observations{r.data()}, 20, state.h, 16);
  const block_mode_search plain =
      find_block_mode_with_leverage(r.data(), 20, 0.0, state, 5, 13, ws, 1e-8);
  EXPECT_TRUE(plain.converged);
  const std::vector<double> expected = reference_mode(r, h, p, 5, 13);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(plain.mode[i], expected[i], 1e-4) << "rho 0, point " << 5 + i;
  }

  const double sigma = std::sqrt(p.sigma2);
  for (double rho : {-0.8, 0.5}) {
    // The block's log conditional, the whole path written out.
    auto log_conditional = [&](const std::vector<double>& x) {
      double sum = -0.5 * (1 - p.phi * p.phi) * (x[0] - p.mu) * (x[0] - p.mu) / p.sigma2;
      for (int t = 0; t < 20; ++t) {
        if (t + 1 < 20) {
          const double eta = (x[t + 1] - p.mu - p.phi * (x[t] - p.mu)) / sigma;
          sum -= 0.5 * eta * eta;
          if (!std::isnan(r[t])) {
            const double v = (1 - rho * rho) * std::exp(x[t]);
            const double mean = rho * eta * std::exp(0.5 * x[t]);
            sum -= 0.5 * std::log(v) + 0.5 * (r[t] - mean) * (r[t] - mean) / v;
          }
        } else if (!std::isnan(r[t])) {
          sum -= 0.5 * x[t] + 0.5 * r[t] * r[t] * std::exp(-x[t]);
        }
      }
      return sum;
    };
    for (int end : {13, 20}) {
      const block_mode_search found =
          find_block_mode_with_leverage(r.data(), 20, rho, state, 5, end, ws, 1e-8);
      EXPECT_TRUE(found.converged) << "rho " << rho << " end " << end;
      std::vector<double> x = h;
      std::copy(found.mode.begin(), found.mode.end(), x.begin() + 5);
      for (int t = 5; t < end; ++t) {
        std::vector<double> up = x, down = x;
        up[t] += 1e-5;
        down[t] -= 1e-5;
        EXPECT_NEAR((log_conditional(up) - log_conditional(down)) / 2e-5, 0.0, 1e-4)
            << "rho " << rho << " end " << end << " point " << t;
      }
    }
  }
}

// A fixed series of returns with its volatility drifting, two missing days
// and a zero return.
arma::vec gapped_lcg_returns(int32_t T, uint32_t state) {
  arma::vec r = lcg_returns(static_cast<arma::uword>(T), state);
  r(10) = missing;
  r(11) = missing;
  r(30) = 0;
  return r;
}

// Five draws against their pinned values, written with %.17g.
void expect_pinned(const double (&got)[5], const double (&pinned)[5]) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(got[i], pinned[i]) << i << ": got " << std::setprecision(17) << got[i];
  }
}

// The pinned runs: 400 iterations, 100 burn-in, seed 7, on gapped_lcg_returns(90, 5).
sampler_result pinned_run(const returns_model& model) {
  const sampler_settings settings = {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05};
  text_log log;
  return run_returns_sampler(gapped_lcg_returns(90, 5), model, settings, {400, 100, 1, 7},
                             text_sink_to(log));
}

// A constant and a slow cosine, the pinned runs' regressors.
arma::mat constant_and_cosine(arma::uword T) {
  arma::mat X(T, 2);
  for (arma::uword t = 0; t < T; ++t) {
    X(t, 0) = 1;
    X(t, 1) = std::cos(0.1 * static_cast<double>(t));
  }
  return X;
}

TEST(NormalReturns, ChainIsBitForBitAsPinned) {
  const sampler_result r = pinned_run(returns_model{});
  const arma::uword last = r.param_draws.n_rows - 1;
  ASSERT_EQ(r.param_draws.n_rows, 300u);
  const double got[] = {r.param_draws(last, 0), r.param_draws(last, 1), r.param_draws(last, 2),
                        r.path_draws(last, 10), r.path_draws(last, 89)};
  // Written with %.17g.
  const double pinned[] = {0.62879096020191694, 0.91115577250960689, 0.086520863612423504,
                           0.83285377892755774, 0.95904683791432133};
  expect_pinned(got, pinned);
  EXPECT_EQ(bits_hash(r.param_draws), 8717518563172506199u);
  EXPECT_EQ(bits_hash(r.path_draws), 3812579556245799522u);
}

// Student-t errors, a constant and a regressor in the mean, and the missing
// days and the zero return of gapped_lcg_returns: every draw the models add.
TEST(ReturnsModels, FullModelChainIsBitForBitAsPinned) {
  returns_model model;
  model.errors = return_errors::student_t;
  model.regressors = constant_and_cosine(90);
  const sampler_result r = pinned_run(model);
  ASSERT_EQ(r.param_draws.n_rows, 300u);
  ASSERT_EQ(r.param_draws.n_cols, 6u);
  const arma::uword last = r.param_draws.n_rows - 1;
  const double got[] = {r.param_draws(last, 0), r.param_draws(last, 3), r.param_draws(last, 4),
                        r.param_draws(last, 5), r.path_draws(last, 10)};
  // Written with %.17g.
  const double pinned[] = {0.63098448233999416, 21.287968193998452, -0.31361662279872665,
                           -0.1011633149464911, 0.59428769558714589};
  expect_pinned(got, pinned);
  EXPECT_EQ(bits_hash(r.param_draws), 14270753201365692749u);
  EXPECT_EQ(bits_hash(r.path_draws), 12925930091909527544u);
}

// Leverage on the normal model, on the returns of the pinned chains above.
TEST(LeverageReturns, ChainIsBitForBitAsPinned) {
  returns_model model;
  model.leverage = true;
  model.rho_init = -0.2;
  const sampler_result r = pinned_run(model);
  ASSERT_EQ(r.param_draws.n_cols, 4u);
  const arma::uword last = r.param_draws.n_rows - 1;
  const double got[] = {r.param_draws(last, 0), r.param_draws(last, 2), r.param_draws(last, 3),
                        r.path_draws(last, 10), r.path_draws(last, 89)};
  // Written with %.17g.
  const double pinned[] = {0.87269051404562126, 0.12485593625166093, 0.13653242437224147,
                           0.93900039085697595, 1.2128333344047793};
  expect_pinned(got, pinned);
  EXPECT_EQ(bits_hash(r.param_draws), 10405702097865244868u);
  EXPECT_EQ(bits_hash(r.path_draws), 4885328471792150011u);
}

// Student-t errors, leverage, a constant and a regressor, and the missing days
// and the zero return of gapped_lcg_returns: every draw of the leverage iteration.
TEST(LeverageReturns, FullModelChainIsBitForBitAsPinned) {
  returns_model model;
  model.errors = return_errors::student_t;
  model.leverage = true;
  model.regressors = constant_and_cosine(90);
  const sampler_result r = pinned_run(model);
  ASSERT_EQ(r.param_draws.n_cols, 7u);
  const arma::uword last = r.param_draws.n_rows - 1;
  const double got[] = {r.param_draws(last, 0), r.param_draws(last, 3), r.param_draws(last, 4),
                        r.param_draws(last, 6), r.path_draws(last, 10)};
  // Written with %.17g.
  const double pinned[] = {0.90869305589585903, 8.2532574120403588, 0.2141013340806307,
                           -0.14377483822858314, 1.0656627813914279};
  expect_pinned(got, pinned);
  EXPECT_EQ(bits_hash(r.param_draws), 16280560508332228746u);
  EXPECT_EQ(bits_hash(r.path_draws), 5844867465623457850u);
}

// A chain of every leverage step on a series of three chunks of the sums
// (chunked_sums.h), its sweep's phases and passes shared out among 1, 3 and
// 8 threads: the same draws, bit for bit.
TEST(LeverageReturns, ChainIsTheSameOnAnyNumberOfThreads) {
  returns_model model;
  model.errors = return_errors::student_t;
  model.leverage = true;
  model.regressors = constant_and_cosine(10000);
  const sampler_settings settings = {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05};
  const arma::vec r = gapped_lcg_returns(10000, 5);
  text_log log;
  const sampler_result one =
      run_returns_sampler(r, model, settings, {30, 0, 1, 7, 1}, text_sink_to(log));
  for (const int32_t threads : {3, 8}) {
    const sampler_result many =
        run_returns_sampler(r, model, settings, {30, 0, 1, 7, threads}, text_sink_to(log));
    EXPECT_EQ(bits_hash(many.param_draws), bits_hash(one.param_draws)) << threads;
    EXPECT_EQ(bits_hash(many.path_draws), bits_hash(one.path_draws)) << threads;
  }
}

// A run whose beta stops being finite (the returns as their own regressor,
// which the design's check refuses, given to the library directly) is
// reported by the run's health, as a path or phi, mu and sigma are.
TEST(ReturnsModels, NonFiniteParametersOfTheModelAreReportedLikeTheOthers) {
  arma::vec r = gapped_lcg_returns(90, 5);
  r.replace(arma::datum::nan, 0.5);
  r(30) = 0.5;
  returns_model model;
  model.regressors = arma::mat(r);
  const sampler_settings settings = {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05};
  text_log log;
  const run_health health =
      run_returns_sampler_streamed(r, model, settings, {2000, 0, 1, 7}, text_sink_to(log), {}, {});
  EXPECT_GT(health.first_non_finite_iteration, 0);
}

TEST(ReturnsModels, ParameterColumnsAreNamedAfterTheModel) {
  returns_model model;
  EXPECT_EQ(returns_parameter_names(model), (std::vector<std::string>{"phi", "mu", "sigma"}));
  model.errors = return_errors::student_t;
  model.regressors = arma::mat(5, 3, arma::fill::ones);
  EXPECT_EQ(returns_parameter_names(model),
            (std::vector<std::string>{"phi", "mu", "sigma", "nu", "beta_0", "beta_1", "beta_2"}));
  model.leverage = true;
  EXPECT_EQ(
      returns_parameter_names(model),
      (std::vector<std::string>{"phi", "mu", "sigma", "nu", "rho", "beta_0", "beta_1", "beta_2"}));
}

// What the check refuses, with its identifier and a word of its message; the
// defaults with a regressor and Student-t errors pass.
TEST(ReturnsModels, InputCheckRefusesWhatTheModelCannotTake) {
  struct refusal_case {
    const char* what;
    void (*change)(arma::vec& r, returns_model& m, sampler_settings& s);
    const char* id;
    const char* word;
  };
  const refusal_case cases[] = {
      {"an infinite return", [](arma::vec& r, returns_model&, sampler_settings&) { r(3) = inf; },
       "svmh:nonFiniteSeries", "t = 4"},
      {"one day observed",
       [](arma::vec& r, returns_model&, sampler_settings&) {
         r.fill(missing);
         r(2) = 1;
       },
       "svmh:shortSeries", "1 days"},
      {"regressors of the wrong length",
       [](arma::vec&, returns_model& m, sampler_settings&) { m.regressors.set_size(7, 1); },
       "svmh:badRegressors", "7 rows"},
      {"a NaN regressor",
       [](arma::vec&, returns_model& m, sampler_settings&) { m.regressors(4, 1) = missing; },
       "svmh:badRegressors", "regressor 2 at t = 5"},
      {"nu_init at 2", [](arma::vec&, returns_model& m, sampler_settings&) { m.nu_init = 2; },
       "svmh:badModel", "nu_init"},
      {"nu_rate 0", [](arma::vec&, returns_model& m, sampler_settings&) { m.nu_rate = 0; },
       "svmh:badModel", "nu_rate"},
      {"beta_var infinite",
       [](arma::vec&, returns_model& m, sampler_settings&) { m.beta_var = inf; }, "svmh:badModel",
       "beta_var"},
      {"rho_a 0",
       [](arma::vec&, returns_model& m, sampler_settings&) {
         m.leverage = true;
         m.rho_a = 0;
       },
       "svmh:badModel", "rho_a is 0"},
      {"rho_b NaN",
       [](arma::vec&, returns_model& m, sampler_settings&) {
         m.leverage = true;
         m.rho_b = missing;
       },
       "svmh:badModel", "rho_b"},
      {"rho_init at 1",
       [](arma::vec&, returns_model& m, sampler_settings&) {
         m.leverage = true;
         m.rho_init = 1;
       },
       "svmh:badModel", "rho_init is 1"},
      {"rho_init infinite",
       [](arma::vec&, returns_model& m, sampler_settings&) {
         m.leverage = true;
         m.rho_init = -inf;
       },
       "svmh:badModel", "rho_init"},
      {"a bad setting", [](arma::vec&, returns_model&, sampler_settings& s) { s.mu_var = -1; },
       "svmh:badSetting", "mu_var"},
  };
  const run_controls controls{100, 10, 1, 1};
  {
    // Leverage's fields are not checked without leverage, and pass at their defaults.
    arma::vec r = gapped_lcg_returns(40, 3);
    returns_model m;
    m.rho_init = 5;
    EXPECT_FALSE(check_returns_inputs(r, m, sampler_settings{}, controls));
    m = returns_model{};
    m.leverage = true;
    EXPECT_FALSE(check_returns_inputs(r, m, sampler_settings{}, controls));
  }
  for (const refusal_case& c : cases) {
    arma::vec r = gapped_lcg_returns(40, 3);
    returns_model m;
    m.errors = return_errors::student_t;
    m.regressors = arma::mat(40, 2, arma::fill::ones);
    sampler_settings s;
    EXPECT_FALSE(check_returns_inputs(r, m, s, controls)) << c.what;
    c.change(r, m, s);
    const std::optional<input_problem> p = check_returns_inputs(r, m, s, controls);
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->id, c.id) << c.what;
    EXPECT_NE(p->message.find(c.word), std::string::npos) << c.what << ": " << p->message;
  }
}

}  // namespace
