/*
 * Offers the sampler's moves one at a time: a sweep over the path h and its parameters given a
 * series of errors, a draw of regression coefficients given h, and single normal and uniform
 * draws. A state is made once, with its stream and workspace, and is then updated in place by each
 * sweep. The public checks return a problem or nothing, and the functions that act run the
 * matching check first and throw what it finds, so bad input leaves stream and state untouched.
 * Draws advance the stream they are given, so the order of calls is part of the results.
 */
#include <svmh/stochastic_variance_step.h>

#include <cmath>
#include <string>
#include <utility>

#include <svmh/error_ids.h>
#include <svmh/number_text.h>
#include "initial_path.h"
#include "iteration.h"
#include "returns_updates.h"
#include "streams.h"

namespace svmh {

struct variance_stream_core {
  stream rng;
};

struct variance_workspace_core {
  // The length the workspace was built for; check_variance_step holds h and the errors to it.
  int32_t T;
  arma::vec errors;  // the sweep's copy of the errors, which its observations read
  block_iteration_workspace blocks;
};

namespace {

// Stored beside the core pointer as its deleter, so the owner can be destroyed where the core's
// definition is not visible.
void delete_stream(variance_stream_core* c) {
  delete c;
}

void delete_workspace(variance_workspace_core* c) {
  delete c;
}

[[noreturn]] void throw_problem(const input_problem& p) {
  throw run_error(p.id, p.message);
}

std::optional<input_problem> check_threads(int32_t threads) {
  if (threads < 1) {
    return input_problem{ids::bad_control,
                         "threads is " + std::to_string(threads) + ", but must be >= 1"};
  }
  return std::nullopt;
}

// Always returns a problem: the caller has already found v to be out of range.
std::optional<input_problem> parameter_problem(const char* name, double v, const char* expected) {
  return input_problem{ids::bad_argument,
                       std::string(name) + " is " + number_text(v) + ", but must be " + expected};
}

// The path and the parameters a sweep starts from.
std::optional<input_problem> check_parameters(const arma::vec& h, double phi, double mu,
                                              double sigma2) {
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    if (!std::isfinite(h(t))) {
      // Positions in messages count from 1, so a bad h(0) is reported as t = 1.
      return input_problem{ids::bad_argument, "h_t at t = " + std::to_string(t + 1) + " is " +
                                                  number_text(h(t)) +
                                                  ", but every h_t must be finite"};
    }
  }
  // The negated form also rejects NaN, for which both comparisons are false. The ends -1 and 1 are
  // excluded.
  if (!(phi > -1 && phi < 1)) {
    return parameter_problem("phi", phi, "in (-1, 1)");
  }
  if (!std::isfinite(mu)) {
    return parameter_problem("mu", mu, "finite");
  }
  if (!(std::isfinite(sigma2) && sigma2 > 0)) {
    return parameter_problem("sigma2", sigma2, "a finite number > 0");
  }
  return std::nullopt;
}

std::optional<input_problem> check_series_values(const char* name, const arma::vec& v) {
  for (arma::uword t = 0; t < v.n_elem; ++t) {
    if (!std::isfinite(v(t))) {
      return input_problem{ids::non_finite_series, std::string(name) +
                                                       " at t = " + std::to_string(t + 1) + " is " +
                                                       number_text(v(t)) + ", but must be finite"};
    }
  }
  return std::nullopt;
}

std::optional<input_problem> size_problem(const char* what, arma::uword n, arma::uword T) {
  return input_problem{ids::size_error, std::string(what) + " " + std::to_string(n) +
                                            " values, but the state has T = " + std::to_string(T)};
}

// The state around a path already checked: the workspace's terms are made
// anew by every sweep, so its errors start at 0.
stochastic_variance_state make_state(arma::vec h, double phi, double mu, double sigma2,
                                     int32_t seed, int32_t threads) {
  const int32_t T = series_length(h);
  stochastic_variance_state s;
  s.stream.core = {new variance_stream_core{seeded_stream(seed)}, &delete_stream};
  arma::vec errors(h.n_elem, arma::fill::zeros);
  block_iteration_workspace blocks = make_block_iteration_workspace(
      normal_return_observations{errors.memptr()}, T, h, path_block_length, threads);
  s.workspace.core = {new variance_workspace_core{T, std::move(errors), std::move(blocks)},
                      &delete_workspace};
  // Moved only here, because the length, the errors' size and the block workspace above are all
  // taken from h.
  s.h = std::move(h);
  s.phi = phi;
  s.mu = mu;
  s.sigma2 = sigma2;
  // Derived from sigma2 so that the two agree from the start.
  s.sigma = std::sqrt(sigma2);
  return s;
}

stream& stream_of(variance_stream& s) {
  // Gives the draw functions an error in place of a null dereference.
  if (s.core == nullptr) {
    throw run_error(ids::bad_argument, "the stream was never made (or was moved from)");
  }
  return s.core->rng;
}

}  // namespace

std::optional<input_problem> check_variance_start(int32_t T, const sampler_settings& settings,
                                                  int32_t threads) {
  // The length comes first because the settings check below takes T.
  if (auto problem = check_series_length(T, 1)) {
    return problem;
  }
  if (auto problem = check_threads(threads)) {
    return problem;
  }
  return check_settings_but_k(settings, T);
}

stochastic_variance_state make_stochastic_variance_state(int32_t T, int32_t seed,
                                                         const sampler_settings& settings,
                                                         int32_t threads) {
  if (auto problem = check_variance_start(T, settings, threads)) {
    throw_problem(*problem);
  }
  // As a run starts its chain (chain_loop.h): the path from a stream seeded 0.
  double mu, phi01, sigma2;
  // Fills mu, phi01 and sigma2 as well as returning the path, so it must precede their use below.
  // The caller's seed plays no part here: states that differ only in seed start from the same path
  // and diverge with their first sweep.
  arma::vec h = simulate_initial_path(T, settings.mu_init, settings.phi01_init,
                                      settings.sigma2_init, mu, phi01, sigma2, stream(0u));
  // Maps phi01 from the unit interval to (-1, 1): 0.975 becomes 0.95.
  return make_state(std::move(h), phi01 * 2.0 - 1.0, mu, sigma2, seed, threads);
}

stochastic_variance_state make_stochastic_variance_state(const arma::vec& h, double phi, double mu,
                                                         double sigma2, int32_t seed,
                                                         int32_t threads) {
  if (auto problem = check_series_length(series_length(h), 1)) {
    throw_problem(*problem);
  }
  if (auto problem = check_threads(threads)) {
    throw_problem(*problem);
  }
  if (auto problem = check_parameters(h, phi, mu, sigma2)) {
    throw_problem(*problem);
  }
  // Copies h into make_state's by-value parameter, so the caller's vector is left as it was.
  return make_state(h, phi, mu, sigma2, seed, threads);
}

std::optional<input_problem> check_variance_step(const arma::vec& errors,
                                                 const stochastic_variance_state& state,
                                                 const sampler_settings& settings) {
  // Must come before T is read through the workspace pointer. It catches a state that was only
  // default-constructed or has been moved from.
  if (state.stream.core == nullptr || state.workspace.core == nullptr) {
    return input_problem{ids::bad_argument,
                         "the state was never made (or was moved from): make it first"};
  }
  const auto T = static_cast<arma::uword>(state.workspace.core->T);
  if (state.h.n_elem != T) {
    return size_problem("h has", state.h.n_elem, T);
  }
  if (errors.n_elem != T) {
    return size_problem("the errors have", errors.n_elem, T);
  }
  // The path and parameters are checked again at every step, not just when the state is made, so
  // values changed in between are caught.
  if (auto problem = check_parameters(state.h, state.phi, state.mu, state.sigma2)) {
    return problem;
  }
  if (auto problem = check_settings_but_k(settings, state.workspace.core->T)) {
    return problem;
  }
  return check_series_values("e_t", errors);
}

void step_stochastic_variance(const arma::vec& errors, const sampler_settings& settings,
                              stochastic_variance_state& state) {
  if (auto problem = check_variance_step(errors, state, settings)) {
    throw_problem(*problem);
  }
  variance_workspace_core& ws = *state.workspace.core;
  ws.errors = errors;  // the same size: no new memory
  // Points into the workspace's own copy, which outlives the whole iteration.
  const normal_return_observations e{ws.errors.memptr()};
  // Brings the workspace's terms in line with the new errors and the current path. It reads
  // state.h, so it must run before the move below empties it.
  refresh_observation_terms(e, ws.T, state.h, ws.blocks.sweep);
  model_state m;
  m.h = std::move(state.h);
  m.phi = state.phi;
  m.mu = state.mu;
  m.sigma2 = state.sigma2;
  // Whatever the iteration throws, the path goes back to the state.
  struct give_back {
    model_state& m;
    stochastic_variance_state& s;
    // Also runs on a normal return, and is the only way the results reach the state. After a throw
    // the state holds whatever the iteration had reached, not the values from before the step.
    ~give_back() {
      s.h = std::move(m.h);
      s.phi = m.phi;
      s.mu = m.mu;
      s.sigma = m.sigma;
      s.sigma2 = m.sigma2;
      s.accepted = m.accepted;
    }
  } back{m, state};
  // Draws directly from the state's stream, which is not rewound if the iteration throws.
  run_block_iteration(e, ws.T, settings, m, state.stream.core->rng, ws.blocks);
}

std::optional<input_problem> check_regression_step(const arma::vec& r, const arma::mat& X,
                                                   const arma::vec& h, double beta_mean,
                                                   double beta_var, const variance_stream& stream) {
  if (stream.core == nullptr) {
    return input_problem{ids::bad_argument, "the stream was never made (or was moved from)"};
  }
  if (h.n_elem != r.n_elem) {
    return input_problem{ids::size_error, "h has " + std::to_string(h.n_elem) +
                                              " values, but r has " + std::to_string(r.n_elem)};
  }
  // With 500 values in r, a 500 x 3 matrix passes, while 3 x 500 or 500 x 0 is refused.
  if (X.n_rows != r.n_elem || X.n_cols == 0) {
    return input_problem{ids::size_error, "X is " + std::to_string(X.n_rows) + " x " +
                                              std::to_string(X.n_cols) +
                                              ", but must have a row a day of r (" +
                                              std::to_string(r.n_elem) + ") and a column"};
  }
  if (auto problem = check_series_values("r_t", r)) {
    return problem;
  }
  if (auto problem = check_series_values("h_t", h)) {
    return problem;
  }
  // Goes down each column in turn, as Armadillo stores them, so the first bad value reported is
  // the one in the lowest column.
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    for (arma::uword t = 0; t < X.n_rows; ++t) {
      if (!std::isfinite(X(t, j))) {
        return input_problem{ids::bad_regressors, "X at t = " + std::to_string(t + 1) +
                                                      ", column " + std::to_string(j + 1) + " is " +
                                                      number_text(X(t, j)) +
                                                      ", but every regressor must be finite"};
      }
    }
  }
  if (!std::isfinite(beta_mean)) {
    return input_problem{ids::bad_model,
                         "beta_mean is " + number_text(beta_mean) + ", but must be finite"};
  }
  // Zero, negative, infinite and NaN variances are all refused. The one mean and variance serve
  // every coefficient.
  if (!(std::isfinite(beta_var) && beta_var > 0)) {
    return input_problem{ids::bad_model, "beta_var is " + number_text(beta_var) +
                                             ", but must be a finite number > 0"};
  }
  return std::nullopt;
}

arma::vec draw_regression_coefficients(const arma::vec& r, const arma::mat& X, const arma::vec& h,
                                       double beta_mean, double beta_var, variance_stream& stream) {
  if (auto problem = check_regression_step(r, X, h, beta_mean, beta_var, stream)) {
    throw_problem(*problem);
  }
  // The model's state under normal errors: every scale 1, beta's room.
  const arma::uword p = X.n_cols;
  returns_state rs;
  rs.scales = arma::vec(r.n_elem, arma::fill::ones);
  // Room for p coefficients, one per column of X, made before draw_beta is called.
  rs.precision = arma::mat(p, p);
  rs.beta_work = arma::vec(p);
  draw_beta(r, X, {beta_mean, beta_var}, false, h, rs, stream.core->rng);
  // The rest of rs is discarded, so only the stream's position carries over from one call to the
  // next.
  return rs.beta;
}

double draw_normal(variance_stream& s) {
  // stream_of yields the underlying generator, which selects the overload in streams.h; passing s
  // itself would recurse.
  return draw_normal(stream_of(s));
}

double draw_uniform(variance_stream& s) {
  // Can be exactly 0 but never 1, so a caller that takes its log has to allow for 0.
  return draw_uniform(stream_of(s));
}

}  // namespace svmh
