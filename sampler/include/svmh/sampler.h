#ifndef SVMH_SAMPLER_SAMPLER_H
#define SVMH_SAMPLER_SAMPLER_H

// The stochastic-volatility sampler: records and the run entry. Platform-free.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <armadillo>

#include <svmh/run_callbacks.h>
#include <svmh/run_error.h>
#include <svmh/run_health.h>
#include <svmh/sample_stats.h>

namespace svmh {

// The parameters a run holds at values of the user's: their steps are
// skipped (the centred ones and the re-draws given the innovations alike) and
// the chain starts at them. nu and rho belong to a model on the returns.
struct held_parameters {
  std::optional<double> mu, phi, sigma, nu, rho;
};

// The law of sigma2: inverse-gamma(sigma2_shape, sigma2_rate), or
// Gamma(1/2, rate 1/(2 B)), under which sigma is half-normal of scale sqrt(B).
enum class sigma2_prior { inverse_gamma, gamma };

// Prior hyperparameters and starting values, in the host's slot order 0..9,
// then the choices past the slots: sigma2's law and the held parameters.
// The initial values are the defaults for daily returns in percent; the
// settings table (settings_table.h) takes its defaults from them.
struct sampler_settings {
  double k = 1.0;              // 0: exp(y_t - h_t) is chi-square with k degrees of freedom
  double phi_a = 20.0;         // 1: first Beta shape of the prior on (phi+1)/2
  double phi_b = 1.5;          // 2: second Beta shape
  double mu_mean = 0.0;        // 3: prior mean of mu
  double mu_var = 100.0;       // 4: prior variance of mu
  double sigma2_shape = 2.5;   // 5: inverse-gamma shape of the prior on sigma2
  double sigma2_rate = 0.025;  // 6: inverse-gamma rate
  double phi01_init = 0.95;    // 7: starting value of (phi+1)/2, not of phi
  double mu_init = 0.0;        // 8: starting mu
  double sigma2_init = 0.05;   // 9: starting sigma2
  sigma2_prior sigma2_law = sigma2_prior::inverse_gamma;
  double sigma2_B = 1.0;  // the gamma law's B = E(sigma2)
  held_parameters held{};
  // The law of h_0, the first day's log-volatility: none, the stationary
  // N(mu, sigma2 / (1 - phi^2)); else N(mu, h0_scale * sigma2).
  std::optional<double> h0_scale{};
};

// The first point's precision factor b of h_0 ~ N(mu, sigma2 / b): 1 - phi^2
// for the stationary law, 1 / h0_scale for the given one. Throws nothing.
inline double first_point_precision(double phi, const std::optional<double>& h0_scale) {
  return h0_scale ? 1 / *h0_scale : 1 - phi * phi;
}

constexpr int n_settings = 10;

// Slot i of the settings, in slot order. Throws svmh::run_error
// ("svmh:indexError") for i outside 0..9.
[[nodiscard]] double setting_slot(const sampler_settings& s, int i);
// The name of slot i, e.g. "mu_var". Throws as setting_slot.
[[nodiscard]] const char* setting_name(int i);
// Settings from the first ten of the n doubles at `slots`, in slot order;
// any after the tenth are not read. Throws svmh::run_error
// ("svmh:badSettings") for n < 10, before reading any.
[[nodiscard]] sampler_settings settings_from_slots(const double* slots, std::size_t n);

// Which Markov chain a run makes. `single` is the module's chain, a
// Metropolis-Hastings step for every point of the path in turn; `block` moves
// the path in blocks and draws mu, sigma and phi a second time in the
// non-centred parameterisation of the path's innovations: another chain for
// the same posterior, with its own draws for a given seed.
enum class chain_kernel { single, block };

// The run lengths by default are those of a fit (the shared constants'
// n_iter, n_burn, n_thin and seed): 1000 stored draws.
struct run_controls {
  int32_t n_iter = 22000;  // iterations to run
  int32_t n_burn = 2000;   // iterations it <= n_burn are never stored
  int32_t n_thin = 20;     // after the burn-in, every n_thin-th iteration is stored
  int32_t seed = 1;        // its bit pattern, read as unsigned, seeds the chain's stream
  // Threads the block kernel's path step runs on (its blocks are drawn from
  // streams of their own, so the draws are the same for any count); the
  // single kernel's sweep is sequential and ignores it.
  int32_t threads = 1;
};

// The chain's current state.
struct model_state {
  double phi = 0;
  double mu = 0;
  double sigma = 0;   // set to sqrt(sigma2) at the start of each iteration
  double sigma2 = 0;  // carried from one iteration to the next
  arma::vec h;        // latent log-volatility path, h_t at index t
  // A model on the returns' parameters past sigma, in the order of
  // returns_parameter_names (<svmh/returns_model.h>): nu, ..., beta_0, ....
  // Empty for the model on y.
  arma::vec extra_parameters{};
  // Under Student-t errors on the returns, the latent variance scales l_t of
  // the days (returns_updates.h) at a stored draw, set as the draw is handed
  // on; empty otherwise and between stored draws.
  arma::vec scales{};
  // What the last iteration's steps accepted, set by the iteration.
  iteration_acceptance accepted{};
  // At a stored draw, the run's averages of `accepted` over the iterations
  // since the stored draw before (or the burn-in's end): n_thin of them.
  draw_statistics stats{};
};

struct sampler_result {
  arma::mat param_draws;  // n_keep x 3: phi, mu, sigma
  arma::mat path_draws;   // n_keep x T: one path per stored draw
};

// The series length as the 32-bit count every loop over t runs on (the
// front ends refuse a longer series first). Throws nothing.
[[nodiscard]] inline int32_t series_length(const arma::vec& y) {
  return static_cast<int32_t>(y.n_elem);
}

// (n_iter - n_burn) / n_thin in 32-bit arithmetic, truncated toward zero.
// Throws svmh::run_error ("svmh:sizeError") where that has no 32-bit result
// (n_thin = 0, or a difference or quotient outside the 32-bit range) instead
// of trapping.
[[nodiscard]] int32_t compute_n_keep(const run_controls& controls);

// Runs the chain on `y` and returns the stored draws. Validates nothing (see
// input_check.h for the check that front ends make first), so that what it
// throws is what a bad input makes of the run: svmh::run_error from
// compute_n_keep, or with "svmh:phiProposalsExhausted" when phi's search for a
// proposal gives up (a start far from the data); Armadillo's std::out_of_range
// for a series of fewer than 2 values, std::logic_error for a negative n_keep,
// std::bad_alloc for draws that do not fit in memory; and whatever `sink` or
// `hook` throws. `hook` runs after every iteration's progress mark.
sampler_result run_sampler(const arma::vec& y, sampler_settings settings, run_controls controls,
                           text_sink sink, iteration_hook hook = {},
                           chain_kernel kernel = chain_kernel::single);

// The same run writing its stored draws into matrices of the caller's, sized
// n_keep x 3 and n_keep x T and zero-filled; they may lie over a host's own
// memory (Armadillo's auxiliary-memory constructor), so that no second copy
// of the results is made. Without path_draws the paths are not stored.
// Returns whether and where the state stopped being finite. Throws as
// run_sampler, and svmh::run_error ("svmh:sizeError") for matrices of another
// size, before anything runs.
run_health run_sampler_into(const arma::vec& y, sampler_settings settings, run_controls controls,
                            text_sink sink, iteration_hook hook, arma::mat& param_draws,
                            arma::mat* path_draws, chain_kernel kernel = chain_kernel::single);

// Takes each stored draw as it is made: its row (0-based) and the chain's
// state after that iteration. Refers to a callable of the caller's.
struct draw_consumer {
  void (*take)(void* target, arma::uword row, const model_state& state) = nullptr;
  void* target = nullptr;
};

// Refers to `take`, which must outlive every use of the consumer. Throws nothing.
template <typename Take>
draw_consumer draw_consumer_to(Take& take) {
  return {[](void* target, arma::uword row, const model_state& state) {
            (*static_cast<Take*>(target))(row, state);
          },
          &take};
}

// The same run handing each stored draw to `consumer` instead of storing it,
// so that a caller can write the draws as they come and hold none of them.
// Throws as run_sampler (the path's storage aside); an exception the consumer
// throws ends the run like any other.
run_health run_sampler_streamed(const arma::vec& y, sampler_settings settings,
                                run_controls controls, text_sink sink, iteration_hook hook,
                                draw_consumer consumer, chain_kernel kernel = chain_kernel::single);

}  // namespace svmh

#endif
