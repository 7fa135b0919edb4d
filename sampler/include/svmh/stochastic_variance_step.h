#ifndef SVMH_SAMPLER_STOCHASTIC_VARIANCE_STEP_H
#define SVMH_SAMPLER_STOCHASTIC_VARIANCE_STEP_H

// One sweep of the stochastic-variance layer, for samplers of one's own whose
// errors have a stochastic variance (a regression's, a VAR equation's, a
// factor model's idiosyncratic terms):
//   e_t = exp(h_t/2) u_t,  u_t standard normal,
//   h_{t+1} = mu + phi (h_t - mu) + sigma eta_t,
// with the priors of sampler_settings (its k is not read; its starting
// values start a state made for a length).
// A sweep is one iteration of the block kernel on the errors e_t, as the
// model on the returns with normal errors and no leverage makes it: the path
// in blocks, mu, sigma and phi given the path, then (mu, sigma, phi) again
// given the path's innovations. A state made for T days and a seed, swept
// with r_t - x_t' beta (each mean summed over j in order) and followed by
// draw_regression_coefficients on its stream, makes the chain of
// run_returns_sampler with those regressors, bit for bit.

#include <cstdint>
#include <memory>
#include <optional>

#include <armadillo>

#include <svmh/input_check.h>
#include <svmh/sampler.h>

namespace svmh {

// The sampler's random stream, of which this header shows nothing: moved,
// never copied, so that no two states draw the same numbers by accident.
struct variance_stream_core;
struct variance_stream {
  std::unique_ptr<variance_stream_core, void (*)(variance_stream_core*)> core{nullptr, nullptr};
};

// What the block kernel keeps between sweeps: the errors' copy the sweep
// reads, each day's observation term, its workers and their room.
struct variance_workspace_core;
struct variance_workspace {
  std::unique_ptr<variance_workspace_core, void (*)(variance_workspace_core*)> core{nullptr,
                                                                                    nullptr};
};

// The layer's state between sweeps. h, phi, mu and sigma2 may be set between
// sweeps (sigma is made from sigma2 at each sweep's start); T stays.
struct stochastic_variance_state {
  arma::vec h;  // h_t at index t, T of them
  double phi = 0;
  double mu = 0;
  double sigma = 0;
  double sigma2 = 0;
  iteration_acceptance accepted{};  // what the last sweep accepted
  variance_stream stream;
  variance_workspace workspace;
};

// The state as a run starts its chain: the stream seeded with `seed` (its
// bit pattern read as unsigned), the path drawn from the autoregression at
// the settings' starting values (mu_init, phi01_init, sigma2_init) by a
// stream of its own, so that it does not depend on the seed. The sweeps' path
// step runs on `threads` threads, with the same draws for any count.
// Throws svmh::run_error with check_variance_start's identifier.
[[nodiscard]] stochastic_variance_state make_stochastic_variance_state(
    int32_t T, int32_t seed, const sampler_settings& settings, int32_t threads = 1);

// The state from values of one's own: the path (T = h.n_elem), phi, mu and
// sigma2. Throws as the above.
[[nodiscard]] stochastic_variance_state make_stochastic_variance_state(const arma::vec& h,
                                                                       double phi, double mu,
                                                                       double sigma2, int32_t seed,
                                                                       int32_t threads = 1);

// Checks a start: T >= 2 (svmh:shortSeries), threads >= 1 (svmh:badControl),
// the settings but k as a run checks them. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_variance_start(int32_t T,
                                                                const sampler_settings& settings,
                                                                int32_t threads = 1);

// Checks a sweep's inputs: a made state (svmh:badArgument) whose path has the
// T it was made for and errors of that length (svmh:sizeError); a finite
// path, phi in (-1, 1), mu finite, sigma2 finite and > 0 (svmh:badArgument);
// the settings but k (check_setting's identifiers); every e_t finite
// (svmh:nonFiniteSeries). Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_variance_step(
    const arma::vec& errors, const stochastic_variance_state& state,
    const sampler_settings& settings);

// One sweep given the errors e_t (T of them), drawing on state.stream.
// Throws svmh::run_error with check_variance_step's identifier before
// anything moves, or with svmh:phiProposalsExhausted as a run does.
void step_stochastic_variance(const arma::vec& errors, const sampler_settings& settings,
                              stochastic_variance_state& state);

// The Gaussian full conditional of beta in r_t = x_t' beta + e_t with the
// errors' variances exp(h_t) and beta_j ~ N(beta_mean, beta_var)
// independently: the step of the model on the returns with regressors, on
// `stream`. Draws p normals. Throws svmh::run_error with
// check_regression_step's identifier.
[[nodiscard]] arma::vec draw_regression_coefficients(const arma::vec& r, const arma::mat& X,
                                                     const arma::vec& h, double beta_mean,
                                                     double beta_var, variance_stream& stream);

// Checks the step above: r and h of one length, X with a row a day and a
// column at least (svmh:sizeError), every value finite (svmh:nonFiniteSeries,
// svmh:badRegressors), beta_mean finite and beta_var finite and > 0
// (svmh:badModel), a made stream (svmh:badArgument). Throws only
// std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_regression_step(const arma::vec& r,
                                                                 const arma::mat& X,
                                                                 const arma::vec& h,
                                                                 double beta_mean, double beta_var,
                                                                 const variance_stream& stream);

// The stream's next standard normal and uniform in [0, 1), as the sampler
// draws them, for the steps of one's own that should share it. Throw
// svmh::run_error (svmh:badArgument) for a stream never made.
[[nodiscard]] double draw_normal(variance_stream& stream);
[[nodiscard]] double draw_uniform(variance_stream& stream);

}  // namespace svmh

#endif
