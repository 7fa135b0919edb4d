/*
 * Advances the chain on a model of the returns by one iteration, in one of two ways: with leverage
 * through the sequence of draws written out here, without it through the block kernel's iteration
 * on the z-scores, followed by nu, the scales and beta. The chain state carries what the steps
 * share, above all z and the quantities derived from z and the path. A change of the scales or
 * beta makes these stale, so z is rebuilt first and the derived quantities after it, both at the
 * end of an iteration and in the refresh after a change from outside.
 */
#include "returns_iteration.h"

#include "block_path_update.h"
#include "leverage_interweaving.h"
#include "leverage_path_update.h"
#include "leverage_scales.h"
#include "leverage_updates.h"
#include "parameter_updates.h"

namespace svmh {

returns_chain_state make_returns_chain_state(const arma::vec& r, const returns_model& model,
                                             const arma::vec& h, int32_t block_length,
                                             int32_t threads) {
  // Comes first because it computes z from the starting beta and scales, which the workspace and
  // the standardised errors below are built on.
  returns_state returns = make_returns_state(r, model);
  const int32_t T = series_length(r);
  block_iteration_workspace blocks = make_block_iteration_workspace(
      normal_return_observations{returns.z.memptr()}, T, h, block_length, threads);
  arma::vec standardised(r.n_elem);
  set_standardised_errors(returns.z, h, standardised);
  return {std::move(returns), std::move(blocks), std::move(standardised)};
}

void refresh_returns_chain_state(const arma::vec& r, const returns_model& model, const arma::vec& h,
                                 returns_chain_state& chain) {
  // Has to precede the two calls below, which both read the new z.
  set_deviations(r, model, chain.returns);
  refresh_observation_terms(normal_return_observations{chain.returns.z.memptr()}, series_length(r),
                            h, chain.blocks.sweep);
  set_standardised_errors(chain.returns.z, h, chain.standardised);
}

namespace {

// With leverage the path's terms depend on mu, phi, sigma and rho, so the
// sweep keeps no terms between iterations. After the sweep (phi, sigma, rho)
// and mu are drawn given the path, then (mu, sigma, phi, rho) again given its
// innovations.
void run_leverage_iteration(const arma::vec& r, const returns_model& model,
                            const sampler_settings& settings, model_state& state,
                            returns_chain_state& chain, stream& chain_rng) {
  const int32_t T = series_length(r);
  returns_state& rs = chain.returns;
  set_iteration_sigma(settings, state);
  arma::vec& e = chain.standardised;
  iteration_acceptance accepted;
  chain.blocks.sweep.h0_scale = settings.h0_scale;
  const block_sweep_acceptance sweep = update_path_in_blocks_with_leverage(
      rs.z.memptr(), T, rs.rho, state, e.memptr(), chain_rng, chain.blocks.sweep);
  accepted.path_accepted = sweep.accepted;
  accepted.path_proposed = sweep.proposed;
  // One pass over the path the sweep has just left, taken at the current mu; the same sums then
  // serve both the draw of (phi, sigma, rho) and that of mu.
  const leverage_transition_sums sums = sum_leverage_transitions(
      state.h, e, state.mu, chain.blocks.sweep.workers.get(), chain.blocks.phi_noncentred.partials);
  accepted.phi_sigma_rho =
      draw_phi_sigma_rho_with_leverage(settings, model, sums, state, rs.rho, chain_rng);
  if (!settings.held.mu) {
    draw_mu_with_leverage(settings, sums, state, rs.rho, chain_rng);
  }
  accepted.interweave = interweave_with_leverage(rs.z, settings, model, state, rs.rho, e, chain_rng,
                                                 chain.blocks.phi_noncentred);
  // The path's parameters have just moved, so the means are rebuilt here, before the draws of nu,
  // the scales and beta that follow in this iteration.
  set_leverage_means(state, rs);
  if (model.errors == return_errors::student_t) {
    set_errors(e, rs);
    // A held nu short-circuits the draw: nothing is taken from the generator for it and the step
    // counts as not accepted. The scales are drawn all the same.
    accepted.nu = !settings.held.nu && draw_nu_with_scales(model, rs, chain_rng);
    const scale_steps scales = draw_scales_with_leverage(rs, chain_rng);
    accepted.scales_accepted = scales.accepted;
    accepted.scales_proposed = scales.proposed;
  }
  // Replaces the whole record, so no count from the previous iteration survives.
  state.accepted = accepted;
  if (model.regressors.n_cols > 0) {
    draw_beta(r, model, state.h, rs, chain_rng);
  }
  // Under normal errors without regressors neither the scales nor beta has moved, so z stands and
  // the pass over the series is saved.
  if (model.errors == return_errors::student_t || model.regressors.n_cols > 0) {
    set_deviations(r, model, rs);
    set_standardised_errors(rs.z, state.h, e);
  }
}

}  // namespace

void run_returns_iteration(const arma::vec& r, const returns_model& model,
                           const sampler_settings& settings, model_state& state,
                           returns_chain_state& chain, stream& chain_rng,
                           const iteration_hook& poll) {
  if (model.leverage) {
    run_leverage_iteration(r, model, settings, state, chain, chain_rng);
    return;
  }
  const int32_t T = series_length(r);
  returns_state& rs = chain.returns;
  // A view of z's own memory. set_deviations overwrites z in place, element by element, so this
  // same view shows the new values to the refresh at the end.
  const normal_return_observations z{rs.z.memptr()};
  run_block_iteration(z, T, settings, state, chain_rng, chain.blocks, poll);
  const bool t_errors = model.errors == return_errors::student_t;
  if (t_errors) {
    // draw_nu integrates the scales out, so the scales must be drawn straight after it, given the
    // new nu: the two steps together update the pair (nu, scales). Using the old scales with a new
    // nu in between would break that.
    state.accepted.nu = !settings.held.nu && draw_nu(model, state.h, rs, chain_rng);
    draw_scales(state.h, rs, chain_rng);
  }
  if (model.regressors.n_cols > 0) {
    draw_beta(r, model, state.h, rs, chain_rng);
  }
  // The observation terms were computed from the old z; left as they are, the next sweep would
  // compare its proposals with terms of outdated observations.
  if (t_errors || model.regressors.n_cols > 0) {
    set_deviations(r, model, rs);
    refresh_observation_terms(z, T, state.h, chain.blocks.sweep);
  }
}

}  // namespace svmh
