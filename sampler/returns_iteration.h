#ifndef SVMH_SAMPLER_RETURNS_ITERATION_H
#define SVMH_SAMPLER_RETURNS_ITERATION_H

// One iteration of the block kernel on a model of the returns: the path, mu,
// sigma, phi, and (mu, sigma, phi) again given the path's innovations, on the
// z-scores the path sees, then nu with the scales, then beta, and the z-scores
// anew. With leverage: the path (each day's term coupling h_t and h_{t+1}),
// (phi, sigma, rho) and mu given the path (leverage_updates.h), then
// (mu, sigma, phi, rho) again given the path's innovations free of the days'
// errors (leverage_interweaving.h), then nu with the scales and the scales
// (leverage_scales.h), beta given the leverage means, and the z-scores anew.

#include <cstdint>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "iteration.h"
#include "returns_updates.h"
#include "streams.h"

namespace svmh {

struct returns_chain_state {
  returns_state returns;
  block_iteration_workspace blocks;
  arma::vec standardised;  // with leverage: z_t exp(-h_t/2), kept in step with h and z
};

// The state at the model's starting values for the path h, with everything
// the iterations use allocated.
returns_chain_state make_returns_chain_state(const arma::vec& r, const returns_model& model,
                                             const arma::vec& h,
                                             int32_t block_length = path_block_length,
                                             int32_t threads = 1);

// What the iterations keep of the returns' parameters anew (the z-scores,
// the observation terms, the standardised errors), after the scales or beta
// of chain.returns were set from outside.
void refresh_returns_chain_state(const arma::vec& r, const returns_model& model, const arma::vec& h,
                                 returns_chain_state& chain);

void run_returns_iteration(const arma::vec& r, const returns_model& model,
                           const sampler_settings& settings, model_state& state,
                           returns_chain_state& chain, stream& chain_rng,
                           const iteration_hook& poll = {});

}  // namespace svmh

#endif
