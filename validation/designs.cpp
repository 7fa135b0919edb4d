/*
 * Builds the tables of designs that the joint-distribution check and the simulation-based
 * calibration run; no sampling happens here. Small helpers take settings or a returns model by
 * value, change a few fields and return the copy, so they can be nested and the shared prior
 * constants stay as they are. The joint builders list name, prior, length, sizes and seed in a
 * table, then fill in the kernel, block length and model in a loop. Two of them take the models
 * from arrays matched by index, so table and arrays must keep the same order. The long_run flag
 * changes the sample sizes, never the seeds or the models.
 */
#include "designs.h"

#include <cmath>

namespace svmh {

namespace {

// Priors with finite fourth moments of phi's and sigma2's effect on h_0, so
// that the batch-means errors of the second moments are well defined.
// Persistent volatility, centred near phi = 0.74:
const sampler_settings persistent = {1.0, 20.0, 3.0, -1.0, 0.5, 5.0, 0.25, 0.87, -1.0, 0.0625};
// A wide prior on phi, half of whose Beta mass lies below 0 and is cut off:
const sampler_settings wide = {1.0, 3.0, 3.0, 0.5, 1.0, 6.0, 0.3, 0.65, 0.5, 0.06};

// Large jumps of h (sigma about 1.4, phi near 0.74), so that single
// observations stand far from their neighbours:
const sampler_settings spiky = {1.0, 20.0, 3.0, -1.0, 0.5, 3.0, 4.0, 0.87, -1.0, 2.0};

// The k = 1 and k = 4 rows of one prior differ only in this field, their name and their seed.
sampler_settings with_k(sampler_settings s, double k) {
  s.k = k;
  return s;
}

}  // namespace

std::vector<joint_design> joint_designs(bool long_run, chain_kernel kernel) {
  // The chain's standard errors come from 100 batches, so a short run has 4000 iterations per
  // batch and a long one 40000. Ten times the iterations shrink those errors by about sqrt(10), or
  // 3.2.
  const int64_t iterations = long_run ? 4000000 : 400000;
  const int64_t prior_draws = long_run ? 4000000 : 1000000;
  // The braces stop at the seed. The later fields keep their defaults (single kernel, block length
  // 0, no returns model) unless the loop below sets them.
  std::vector<joint_design> designs = {
      {"persistent prior, k = 1", with_k(persistent, 1), 10, iterations, prior_draws, 11},
      {"persistent prior, k = 4", with_k(persistent, 4), 10, iterations, prior_draws, 12},
      {"wide prior, k = 1", with_k(wide, 1), 10, iterations, prior_draws, 13},
      {"wide prior, k = 4", with_k(wide, 4), 10, iterations, prior_draws, 14},
      {"spiky prior (extreme observations), k = 1", spiky, 10, iterations, prior_draws, 15},
  };
  for (joint_design& d : designs) {
    d.kernel = kernel;
    // Read only when the block kernel runs, so one value can serve both kernels. The default of 0
    // would leave the block kernel without a usable length.
    d.block_length = 4;
  }
  return designs;
}

namespace {

// Student-t errors whose prior on nu has mean 6: heavy tails are common.
returns_model with_t_errors(returns_model m) {
  m.errors = return_errors::student_t;
  m.nu_rate = 0.25;
  return m;
}

// A constant and a regressor that turns about once in five days.
returns_model with_a_mean(returns_model m, int32_t T) {
  // One row per day, so T must equal the length of the design that takes the model: 10 in the
  // joint checks, 60 in the calibration.
  m.regressors = arma::mat(static_cast<arma::uword>(T), 2);
  for (int32_t t = 0; t < T; ++t) {
    m.regressors(static_cast<arma::uword>(t), 0) = 1;
    // The period is 2 pi / 1.3, about 4.8 days. The column varies from day to day, so its
    // coefficient can be told apart from the constant's.
    m.regressors(static_cast<arma::uword>(t), 1) = std::sin(1.3 * t);
  }
  m.beta_mean = 0.2;
  m.beta_var = 0.5;
  return m;
}

// An AR(2) mean, r_t = beta_0 + beta_1 r_{t-1} + beta_2 r_{t-2} + ...: the
// three columns are the design's to fill (lagged_design). Each beta_j's
// prior sd 0.2 keeps the recursion's roots well inside the unit circle, so
// the series stays of the volatility's size.
returns_model with_an_ar2_mean(returns_model m, int32_t T) {
  // Three columns are a constant and two lags, so a design with this model must also set mean_lags
  // = 2. The zeros are placeholders: with mean_lags above 0, alternate_on_returns rebuilds the
  // model through lagged_design for each simulated series.
  m.regressors = arma::mat(static_cast<arma::uword>(T), 3, arma::fill::zeros);
  m.beta_mean = 0;
  m.beta_var = 0.04;
  return m;
}

// Leaves rho_a and rho_b as the model has them, whereas with_strong_leverage sets its own prior on
// rho.
returns_model with_leverage(returns_model m) {
  m.leverage = true;
  return m;
}

// Leverage as in equity returns, rho about -0.5 (Beta(2, 6) on (rho + 1)/2),
// where the days' leverage terms weigh most.
returns_model with_strong_leverage(returns_model m) {
  m.leverage = true;
  // Beta(2, 6) has mean 2 / (2 + 6) = 0.25, and rho = 2 * 0.25 - 1 = -0.5.
  m.rho_a = 2;
  m.rho_b = 6;
  return m;
}

}  // namespace

std::vector<joint_design> returns_joint_designs(bool long_run) {
  const int64_t iterations = long_run ? 4000000 : 400000;
  const int64_t prior_draws = long_run ? 4000000 : 1000000;
  const int32_t T = 10;
  const returns_model normal;
  const returns_model t_errors = with_t_errors(normal);
  const returns_model with_mean = with_a_mean(normal, T);
  // Each helper touches only its own fields, so adding t errors keeps the regressors and the prior
  // on beta set before.
  const returns_model together = with_t_errors(with_mean);
  // Indices count from 0, while the design names count days from 1: 0, 4 and 5 are days 1, 5 and
  // 6. The set covers a missing start and a run of two. The first index past 0, here 4, is the one
  // whose h is recorded as a missing day.
  const std::vector<arma::uword> missing = {0, 4, 5};
  std::vector<joint_design> designs = {
      {"returns, normal errors", persistent, T, iterations, prior_draws, 21},
      {"returns, Student-t errors", persistent, T, iterations, prior_draws, 22},
      {"returns, a constant and a regressor in the mean", persistent, T, iterations, prior_draws,
       23},
      {"returns, missing days 1, 5 and 6", persistent, T, iterations, prior_draws, 24},
      {"returns, Student-t errors, a mean and missing days", persistent, T, iterations, prior_draws,
       25},
      {"returns, leverage", persistent, T, iterations, prior_draws, 26},
      {"returns, everything together", persistent, T, iterations, prior_draws, 27},
      {"returns, an AR(2) mean", persistent, T, iterations, prior_draws, 28},
  };
  // Entry i belongs to designs[i], as does entry i of has_missing_days below. A row added or moved
  // in one of the three must be added or moved in the others, or a name would describe the wrong
  // model.
  const returns_model models[] = {normal,
                                  t_errors,
                                  with_mean,
                                  normal,
                                  together,
                                  with_leverage(normal),
                                  with_strong_leverage(together),
                                  with_an_ar2_mean(normal, T)};
  const bool has_missing_days[] = {false, false, false, true, true, false, true, false};
  for (std::size_t i = 0; i < designs.size(); ++i) {
    designs[i].kernel = chain_kernel::block;
    designs[i].block_length = 4;
    designs[i].returns = models[i];
    if (has_missing_days[i]) {
      designs[i].missing = missing;
    }
  }
  // Missing days in runs, the first among them, and between observed days.
  designs[6].missing = {0, 1, 4, 5, 6, 8};
  // Relies on the AR(2) design being the last row. The two lags and the constant match the three
  // columns of with_an_ar2_mean.
  designs.back().mean_lags = 2;
  return designs;
}

namespace {

// The persistent prior with sigma2 ~ Gamma(1/2, rate 1/(2 B)) of the same
// mean as its inverse-gamma law, 0.0625.
sampler_settings with_gamma_law(sampler_settings s) {
  s.sigma2_law = sigma2_prior::gamma;
  // A gamma law's mean is shape over rate: (1/2) / (1 / (2 B)) = B, so B itself is 0.0625.
  s.sigma2_B = 0.0625;
  return s;
}

// Replaces the whole set of held values, so a second call would drop what the first one held. To
// hold two parameters, give both at once, as {-1.0, {}, 0.3, {}, {}} does for mu and sigma. The
// slots run mu, phi, sigma, nu, rho, and {} leaves a parameter free.
sampler_settings with_held(sampler_settings s, held_parameters held) {
  s.held = held;
  return s;
}

// The scale multiplies sigma2 in the variance of h_0, replacing the stationary factor 1 / (1 -
// phi^2). At phi = 0.74 that factor is about 2.2, so a scale of 0.5 is tighter than the stationary
// law and 4 is wider.
sampler_settings with_h0_scale(sampler_settings s, double h0_scale) {
  s.h0_scale = h0_scale;
  return s;
}

}  // namespace

std::vector<joint_design> choice_joint_designs(bool long_run) {
  const int64_t iterations = long_run ? 4000000 : 400000;
  const int64_t prior_draws = long_run ? 4000000 : 1000000;
  const int32_t T = 10;
  const sampler_settings gamma_law = with_gamma_law(persistent);
  // A held parameter gets a single exact-equality check in place of the five comparisons (mean,
  // second moment, three quantiles) of a free one.
  std::vector<joint_design> designs = {
      {"gamma law of sigma2, single kernel", gamma_law, T, iterations, prior_draws, 31},
      {"gamma law of sigma2, block kernel", gamma_law, T, iterations, prior_draws, 32},
      {"mu held at -1", with_held(persistent, {-1.0, {}, {}, {}, {}}), T, iterations, prior_draws,
       33},
      {"phi held at 0.8", with_held(persistent, {{}, 0.8, {}, {}, {}}), T, iterations, prior_draws,
       34},
      {"sigma held at 0.3", with_held(persistent, {{}, {}, 0.3, {}, {}}), T, iterations,
       prior_draws, 35},
      {"returns, Student-t errors, nu held at 6", with_held(persistent, {{}, {}, {}, 6.0, {}}), T,
       iterations, prior_draws, 36},
      {"returns, Student-t errors and leverage, gamma law of sigma2, nu held at 6",
       with_held(gamma_law, {{}, {}, {}, 6.0, {}}), T, iterations, prior_draws, 37},
      {"returns, leverage, rho held at -0.5, gamma law of sigma2",
       with_held(gamma_law, {{}, {}, {}, {}, -0.5}), T, iterations, prior_draws, 38},
      {"returns, leverage and Student-t errors, mu held at -1 and sigma at 0.3",
       with_held(persistent, {-1.0, {}, 0.3, {}, {}}), T, iterations, prior_draws, 39},
      {"returns, leverage, phi held at 0.8", with_held(persistent, {{}, 0.8, {}, {}, {}}), T,
       iterations, prior_draws, 40},
      {"h_0 ~ N(mu, 2 sigma2), single kernel", with_h0_scale(persistent, 2), T, iterations,
       prior_draws, 41},
      {"h_0 ~ N(mu, 2 sigma2), block kernel, gamma law of sigma2",
       with_h0_scale(gamma_law, 2), T, iterations, prior_draws, 42},
      {"returns, Student-t errors and leverage, h_0 ~ N(mu, 0.5 sigma2)",
       with_h0_scale(persistent, 0.5), T, iterations, prior_draws, 43},
  };
  const returns_model normal;
  const returns_model t_errors = with_t_errors(normal);
  // Matched to the table above by index. An empty entry makes the check simulate y, and a model
  // makes it simulate returns.
  const std::optional<returns_model> models[] = {std::nullopt,
                                                 std::nullopt,
                                                 std::nullopt,
                                                 std::nullopt,
                                                 std::nullopt,
                                                 t_errors,
                                                 with_leverage(t_errors),
                                                 with_strong_leverage(normal),
                                                 with_leverage(t_errors),
                                                 with_leverage(normal),
                                                 std::nullopt,
                                                 std::nullopt,
                                                 with_leverage(t_errors)};
  for (std::size_t i = 0; i < designs.size(); ++i) {
    // Rows 0 and 10 are the ones named for the single kernel, so these indices must follow them if
    // the table is reordered.
    designs[i].kernel = i == 0 || i == 10 ? chain_kernel::single : chain_kernel::block;
    designs[i].block_length = 4;
    designs[i].returns = models[i];
  }
  return designs;
}

std::vector<calibration_design> choice_calibration_designs(bool long_run, int threads) {
  // Keeps a row's name, settings and model together, so rows can be reordered without breaking a
  // match by index.
  struct part {
    const char* name;
    sampler_settings settings;
    std::optional<returns_model> returns;
  };
  const returns_model normal;
  const part parts[] = {
      {"gamma law of sigma2, T = 60", with_gamma_law(persistent), std::nullopt},
      {"phi held at 0.8, T = 60", with_held(persistent, {{}, 0.8, {}, {}, {}}), std::nullopt},
      {"returns, leverage, Student-t errors, gamma law of sigma2, mu held at -1, T = 60",
       with_held(with_gamma_law(persistent), {-1.0, {}, {}, {}, {}}),
       with_leverage(with_t_errors(normal))},
      {"h_0 ~ N(mu, 4 sigma2), T = 60", with_h0_scale(persistent, 4), std::nullopt},
  };
  std::vector<calibration_design> designs;
  // Goes up by one per row, giving 2031 to 2034. A row inserted before others changes the seeds,
  // and so the results, of those after it.
  uint32_t seed = 2031;
  for (const part& p : parts) {
    // With L = 99 stored draws a rank takes one of 100 values, 0 to 99, so 10 bins hold 10 ranks
    // each, as L + 1 must be a multiple of the bins. A short run of 1000 replications then expects
    // 100 counts per bin.
    calibration_design d = {p.name, p.settings, 60,     long_run ? 10000 : 1000, 500, 10, 99,
                            10,     seed++,     threads};
    d.kernel = chain_kernel::block;
    d.returns = p.returns;
    designs.push_back(d);
  }
  return designs;
}

// Sets no returns model, so this calibrates the model on y, under whichever kernel the caller
// picks.
calibration_design calibration_design_for(bool long_run, int threads, chain_kernel kernel) {
  calibration_design d = {"persistent prior, k = 1, T = 60",
                          persistent,
                          60,
                          long_run ? 10000 : 1000,
                          500,
                          10,
                          99,
                          10,
                          2024,
                          threads};
  d.kernel = kernel;
  return d;
}

std::vector<calibration_design> returns_calibration_designs(bool long_run, int threads) {
  const int32_t T = 60;
  const returns_model normal;
  // Counted from 0 again: the first day, and a run of two inside the series.
  const std::vector<arma::uword> missing = {0, 20, 21};
  struct part {
    const char* name;
    returns_model model;
    bool with_missing;
    // The default lets rows without lags omit it; only the AR(2) row gives a value, which must
    // agree with its model's columns.
    int mean_lags = 0;
  };
  const part parts[] = {
      {"returns, Student-t errors, T = 60", with_t_errors(normal), false},
      {"returns, a constant and a regressor in the mean, T = 60", with_a_mean(normal, T), false},
      {"returns, missing days 1, 21 and 22, T = 60", normal, true},
      {"returns, leverage, T = 60", with_leverage(normal), false},
      {"returns, Student-t errors, leverage, a mean and missing days, T = 60",
       with_leverage(with_t_errors(with_a_mean(normal, T))), true},
      {"returns, Student-t errors and an AR(2) mean, T = 60",
       with_t_errors(with_an_ar2_mean(normal, T)), false, 2},
  };
  std::vector<calibration_design> designs;
  uint32_t seed = 2021;
  for (const part& p : parts) {
    calibration_design d = {p.name, persistent, T,      long_run ? 10000 : 1000, 500, 10, 99,
                            10,     seed++,     threads};
    d.kernel = chain_kernel::block;
    d.returns = p.model;
    // Rows without the flag keep the empty list, so all their days are observed.
    if (p.with_missing) {
      d.missing = missing;
    }
    d.mean_lags = p.mean_lags;
    designs.push_back(d);
  }
  return designs;
}

}  // namespace svmh
