/*
 * Carries a chain on a returns series through one iteration: the path and its parameters move
 * first, on z-scores of the returns, then nu, the scales and beta move given the path. Those later
 * draws change what the z-scores are computed from, so the z-scores are rebuilt before the next
 * iteration. returns_chain_state keeps them, the scales and the workspaces between calls, and
 * model.leverage selects between two orders of updates.
 */
#include "returns_iteration.h"

#include "block_path_update.h"
#include "leverage_updates.h"

namespace svmh {

returns_chain_state make_returns_chain_state(const arma::vec& r, const returns_model& model,
                                             const arma::vec& h, int32_t block_length,
                                             int32_t threads) {
  returns_state returns = make_returns_state(r, model);
  const int32_t T = series_length(r);
  block_iteration_workspace blocks = make_block_iteration_workspace(
      normal_return_observations{returns.z.memptr()}, T, h, block_length, threads);
  arma::vec standardised(r.n_elem);
  return {std::move(returns), std::move(blocks), std::move(standardised)};
}

namespace {

// With leverage the path's terms depend on mu, phi, sigma and rho, so the
// sweep keeps no terms between iterations; the non-centred step, whose
// proposal ignores the leverage terms, is left out.
void run_leverage_iteration(const arma::vec& r, const returns_model& model,
                            const sampler_settings& settings, model_state& state,
                            returns_chain_state& chain, stream& chain_rng,
                            const iteration_hook& poll) {
  const int32_t T = series_length(r);
  returns_state& rs = chain.returns;
  // Taken from sigma2 so that the two agree before the path's sweep; sigma2 = 0.04 gives 0.2.
  state.sigma = std::sqrt(state.sigma2);
  update_path_in_blocks_with_leverage(rs.z.memptr(), T, rs.rho, state, chain_rng,
                                      chain.blocks.sweep);
  arma::vec& e = chain.standardised;
  set_standardised_errors(rs.z, state.h, e);
  draw_mu_sigma_phi_with_leverage(settings, e, rs.rho, state, chain_rng, poll);
  draw_rho(model, e, state, rs.rho, chain_rng);
  // Needs the new path, mu, sigma, phi and rho, and must precede the scale and beta draws, which
  // read these means.
  set_leverage_means(state, rs);
  if (model.errors == return_errors::student_t) {
    draw_nu_given_scales(model, rs, chain_rng);
    draw_nu_with_scales(model, state.h, rs, chain_rng);
    draw_scales_with_leverage(state.h, rs, chain_rng);
  }
  if (model.regressors.n_cols > 0) {
    draw_beta(r, model, state.h, rs, chain_rng);
  }
  set_deviations(r, model, rs);
}

}  // namespace

void run_returns_iteration(const arma::vec& r, const returns_model& model,
                           const sampler_settings& settings, model_state& state,
                           returns_chain_state& chain, stream& chain_rng,
                           const iteration_hook& poll) {
  if (model.leverage) {
    run_leverage_iteration(r, model, settings, state, chain, chain_rng, poll);
    return;
  }
  const int32_t T = series_length(r);
  returns_state& rs = chain.returns;
  // The pointer is taken afresh on each call: Armadillo keeps short vectors inside the object, so
  // moving the state can change the address of z.
  const normal_return_observations z{rs.z.memptr()};
  run_block_iteration(z, T, settings, state, chain_rng, chain.blocks, poll);
  const bool t_errors = model.errors == return_errors::student_t;
  if (t_errors) {
    // nu comes first because its target integrates the scales out; the scales must then be redrawn
    // under the new nu.
    draw_nu(model, state.h, rs, chain_rng);
    draw_scales(state.h, rs, chain_rng);
  }
  if (model.regressors.n_cols > 0) {
    draw_beta(r, model, state.h, rs, chain_rng);
  }
  // Otherwise the scales stay 1 and beta is empty, so z has not changed.
  if (t_errors || model.regressors.n_cols > 0) {
    set_deviations(r, model, rs);
    refresh_observation_terms(z, T, state.h, chain.blocks.sweep);
  }
}

}  // namespace svmh
