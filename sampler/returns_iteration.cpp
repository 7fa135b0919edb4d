#include "returns_iteration.h"

#include "block_path_update.h"

namespace svmh {

returns_chain_state make_returns_chain_state(const arma::vec& r, const returns_model& model,
                                             const arma::vec& h, int32_t block_length) {
  returns_state returns = make_returns_state(r, model);
  const int32_t T = series_length(r);
  block_iteration_workspace blocks = make_block_iteration_workspace(
      normal_return_observations{returns.z.memptr()}, T, h, block_length);
  return {std::move(returns), std::move(blocks)};
}

void run_returns_iteration(const arma::vec& r, const returns_model& model,
                           const sampler_settings& settings, model_state& state,
                           returns_chain_state& chain, stream& chain_rng,
                           const iteration_hook& poll) {
  const int32_t T = series_length(r);
  returns_state& rs = chain.returns;
  const normal_return_observations z{rs.z.memptr()};
  run_block_iteration(z, T, settings, state, chain_rng, chain.blocks, poll);
  const bool t_errors = model.errors == return_errors::student_t;
  if (t_errors) {
    draw_nu(model, state.h, rs, chain_rng);
    draw_scales(state.h, rs, chain_rng);
  }
  if (model.regressors.n_cols > 0) {
    draw_beta(r, model, state.h, rs, chain_rng);
  }
  if (t_errors || model.regressors.n_cols > 0) {
    set_deviations(r, model, rs);
    refresh_observation_terms(z, T, state.h, chain.blocks.sweep);
  }
}

}  // namespace svmh
