/*
 * Runs one iteration of the chain, by the single kernel or by the block kernel. Both make sigma
 * ready, update the path, then draw mu, sigma and phi given that path; the block kernel ends with
 * a further step through interweave_phi. The steps share one state and one random stream, so their
 * order is part of the result: moving a step changes what it conditions on and which random
 * numbers it gets.
 */
#include "iteration.h"

#include <cmath>

#include "parameter_updates.h"

namespace svmh {

void run_iteration(const arma::vec& y, const sampler_settings& settings, model_state& state,
                   stream& chain_rng, path_sweep_workspace& sweep, const iteration_hook& poll) {
  const int32_t T = series_length(y);
  // Has to come before the path update: sigma2 may have been set since the last iteration, and the
  // path step needs the sigma that belongs to it.
  set_iteration_sigma(settings, state);
  iteration_acceptance accepted;
  sweep.h0_scale = settings.h0_scale;
  accepted.path_accepted = update_path(y, settings.k, state, chain_rng, sweep);
  accepted.path_proposed = T;
  // A held mu skips the call altogether, so the steps after it find the stream at a different
  // place than in a run that draws mu.
  if (!settings.held.mu) {
    draw_mu(state, T, settings.mu_mean, settings.mu_var, chain_rng, settings.h0_scale);
  }
  // Taken after mu's draw and before phi's, so that the sums belong to the new mu and the phi
  // still in the state. One pass serves both sigma's and phi's draws.
  const path_deviation_sums sums = sum_path_deviations(state.h, T, state.mu, state.phi);
  draw_sigma_step(settings, state, T, sums, chain_rng);
  // The && keeps draw_phi from being called for a held phi, which is then reported as not
  // accepted.
  accepted.phi = !settings.held.phi && draw_phi(state, T, settings.phi_a, settings.phi_b, sums,
                                                chain_rng, poll, settings.h0_scale);
  state.accepted = accepted;
}

namespace {

// mu, sigma and phi from their conditional laws given the path, as the single
// kernel's iteration draws them (sigma's and phi's steps from one pass of the
// path's sums, made after mu's), the sums shared out among the sweep's workers.
// Returns whether phi's proposal was accepted.
bool draw_centred_parameters(int32_t T, const sampler_settings& settings, model_state& state,
                             stream& chain_rng, block_iteration_workspace& workspace,
                             const iteration_hook& poll) {
  worker_pool* workers = workspace.sweep.workers.get();
  // Room borrowed from the later non-centred step instead of allocated at each iteration; the two
  // passes below use it one after the other.
  std::vector<double>& partials = workspace.phi_noncentred.partials;
  if (!settings.held.mu) {
    draw_mu(state, T, settings.mu_mean, settings.mu_var,
            sum_mu_innovations(state.h, T, state.phi, workers, partials), chain_rng,
            settings.h0_scale);
  }
  const path_deviation_sums sums =
      sum_path_deviations(state.h, T, state.mu, state.phi, workers, partials);
  draw_sigma_step(settings, state, T, sums, chain_rng);
  return !settings.held.phi && draw_phi(state, T, settings.phi_a, settings.phi_b, sums, chain_rng,
                                        poll, settings.h0_scale);
}

// What the block kernel's iteration accepted.
iteration_acceptance block_acceptance(const block_sweep_acceptance& sweep, bool phi,
                                      bool interweave) {
  iteration_acceptance a;
  // Proposals are counted by the sweep itself here, whereas the single kernel sets the count to T.
  a.path_accepted = sweep.accepted;
  a.path_proposed = sweep.proposed;
  a.phi = phi;
  a.interweave = interweave;
  return a;
}

}  // namespace

block_iteration_workspace make_block_iteration_workspace(const arma::vec& y, double k,
                                                         const arma::vec& h, int32_t block_length,
                                                         int32_t threads) {
  block_sweep_workspace sweep = make_block_sweep_workspace(y, k, h, block_length, threads);
  // The pointer is read before the move, which would leave sweep.workers empty. It stays valid
  // because the move hands over the pool's ownership and not the pool object, and the returned
  // workspace keeps the pool beside its user.
  worker_pool* workers = sweep.workers.get();
  return {std::move(sweep), make_phi_noncentred_workspace(series_length(y), workers)};
}

void run_block_iteration(const arma::vec& y, const sampler_settings& settings, model_state& state,
                         stream& chain_rng, block_iteration_workspace& workspace,
                         const iteration_hook& poll) {
  const int32_t T = series_length(y);
  set_iteration_sigma(settings, state);
  workspace.sweep.h0_scale = settings.h0_scale;
  const block_sweep_acceptance sweep =
      update_path_in_blocks(y, settings.k, state, chain_rng, workspace.sweep);
  const bool phi = draw_centred_parameters(T, settings, state, chain_rng, workspace, poll);
  // Works on the path and parameters left by the centred draws. It is handed the sweep's own
  // current_obs, so those observation terms must still match state.h here; a step put in between
  // that moves h would have to update them too.
  const bool interweave = interweave_phi(y, settings, state, chain_rng, workspace.sweep.current_obs,
                                         workspace.phi_noncentred);
  state.accepted = block_acceptance(sweep, phi, interweave);
}

block_iteration_workspace make_block_iteration_workspace(const normal_return_observations& returns,
                                                         int32_t T, const arma::vec& h,
                                                         int32_t block_length, int32_t threads) {
  block_sweep_workspace sweep = make_block_sweep_workspace(returns, T, h, block_length, threads);
  worker_pool* workers = sweep.workers.get();
  return {std::move(sweep), make_phi_noncentred_workspace(T, workers)};
}

// The same order of steps as on y, but the observation terms come from the returns: T is given by
// the caller and settings.k is not passed to the path update.
void run_block_iteration(const normal_return_observations& returns, int32_t T,
                         const sampler_settings& settings, model_state& state, stream& chain_rng,
                         block_iteration_workspace& workspace, const iteration_hook& poll) {
  set_iteration_sigma(settings, state);
  workspace.sweep.h0_scale = settings.h0_scale;
  const block_sweep_acceptance sweep =
      update_path_in_blocks(returns, T, state, chain_rng, workspace.sweep);
  const bool phi = draw_centred_parameters(T, settings, state, chain_rng, workspace, poll);
  const bool interweave = interweave_phi(returns, T, settings, state, chain_rng,
                                         workspace.sweep.current_obs, workspace.phi_noncentred);
  state.accepted = block_acceptance(sweep, phi, interweave);
}

}  // namespace svmh
