#ifndef SVMH_SAMPLER_CHAIN_LOOP_H
#define SVMH_SAMPLER_CHAIN_LOOP_H

// The loop every run entry makes, whatever its model and kernel: seeding,
// the starting path, the iterations, the stored draws and the progress text.

#include <cmath>
#include <cstdint>

#include <armadillo>

#include <svmh/sampler.h>
#include "initial_path.h"
#include "parameter_updates.h"
#include "progress.h"
#include "streams.h"

namespace svmh {

inline bool is_stored(int32_t it, const run_controls& controls) {
  return it > controls.n_burn && (it - controls.n_burn) % controls.n_thin == 0;
}

inline void store_parameters(const model_state& state, arma::uword r, arma::mat& param_draws) {
  param_draws(r, 0) = state.phi;
  param_draws(r, 1) = state.mu;
  param_draws(r, 2) = state.sigma;
}

// The run of T points (the end message once the last iteration is done).
// `make_step(h)` makes, from the starting path, the iteration
// `step(state, chain_rng, hook)` with everything it uses allocated, so that
// the loop allocates nothing; `store(row, state)` takes each stored draw as
// it is made, with state.stats the averages of what the steps accepted in
// the n_thin iterations that end at it.
template <typename MakeStep, typename Store>
run_health run_chain(int32_t T, const sampler_settings& settings, const run_controls& controls,
                     text_sink sink, iteration_hook hook, MakeStep&& make_step, Store&& store) {
  stream chain_rng = seeded_stream(controls.seed);
  const stream init_rng(0u);

  model_state state;
  double mu_out, phi01_out, sigma2_out;
  state.h = simulate_initial_path(T, settings.mu_init, settings.phi01_init, settings.sigma2_init,
                                  mu_out, phi01_out, sigma2_out, init_rng);
  state.phi = phi01_out * 2.0 - 1.0;
  state.mu = mu_out;
  state.sigma2 = sigma2_out;
  state.sigma = std::sqrt(state.sigma2);
  hold_parameters(settings.held, state);

  auto step = make_step(state.h);

  print_ruler(sink);
  send_text(sink, "\n MCMC Loops Start Here! \n");

  run_health health;
  arma::uword n_stored = 0;
  acceptance_tally tally;  // of the iterations since the last stored one, after the burn-in
  // A 64-bit counter, so that n_iter = INT32_MAX does not overflow it.
  for (int64_t i = 1; i <= controls.n_iter; ++i) {
    const auto it = static_cast<int32_t>(i);
    step(state, chain_rng, hook);
    // A non-finite path makes mu's draw non-finite in the same iteration;
    // the models on the returns' own parameters (nu, rho, beta) are watched too.
    if (health.first_non_finite_iteration == 0 &&
        !(std::isfinite(state.phi) && std::isfinite(state.mu) && std::isfinite(state.sigma) &&
          state.extra_parameters.is_finite())) {
      health.first_non_finite_iteration = i;
    }
    if (it > controls.n_burn) {
      add_iteration(tally, state.accepted);
    }
    if (is_stored(it, controls)) {
      state.stats = averages_of(tally);
      tally = acceptance_tally{};
      store(n_stored, state);
      ++n_stored;
    }
    progress_tick(it, controls.n_iter, sink);
    count_iterations(hook, i);
    call_hook(hook);
  }
  send_text(sink, "\n Done for MCMC Loop \n");
  return health;
}

}  // namespace svmh

#endif
