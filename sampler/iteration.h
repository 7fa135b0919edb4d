#ifndef SVMH_SAMPLER_ITERATION_H
#define SVMH_SAMPLER_ITERATION_H

#include <armadillo>

#include <svmh/sampler.h>
#include "block_path_update.h"
#include "path_update.h"
#include "phi_interweaving.h"
#include "streams.h"

namespace svmh {

// One iteration of the chain, the one a run makes and the posterior checks and
// benchmarks call: sigma = sqrt(sigma2), the path sweep, then mu, sigma and
// phi from their conditional steps, all drawing on chain_rng in that order.
// `sweep` belongs to y (see path_update.h); `poll` is passed to phi's search.
// Each iteration sets state.accepted: the points and phi's step here; the
// blocks, phi's step and the step given the innovations in the block kernel's.
void run_iteration(const arma::vec& y, const sampler_settings& settings, model_state& state,
                   stream& chain_rng, path_sweep_workspace& sweep, const iteration_hook& poll = {});

// What the block kernel's iterations keep (see block_path_update.h and
// phi_interweaving.h); made for one series and a path that only they change.
struct block_iteration_workspace {
  block_sweep_workspace sweep;
  phi_noncentred_workspace phi_noncentred;
};

// The sweep's phases run on `threads` threads.
block_iteration_workspace make_block_iteration_workspace(const arma::vec& y, double k,
                                                         const arma::vec& h,
                                                         int32_t block_length = path_block_length,
                                                         int32_t threads = 1);

// One iteration of the block kernel: sigma = sqrt(sigma2), the block sweep of
// the path, mu, sigma and phi from their centred conditional steps, then
// (mu, sigma, phi) again given the path's standardised innovations (which
// moves the path with them), all drawing on chain_rng in that order.
void run_block_iteration(const arma::vec& y, const sampler_settings& settings, model_state& state,
                         stream& chain_rng, block_iteration_workspace& workspace,
                         const iteration_hook& poll = {});

// The block kernel's iteration on the returns themselves (r_t at
// returns.r[t] for t < T), in the same order of steps and draws.
block_iteration_workspace make_block_iteration_workspace(const normal_return_observations& returns,
                                                         int32_t T, const arma::vec& h,
                                                         int32_t block_length = path_block_length,
                                                         int32_t threads = 1);
void run_block_iteration(const normal_return_observations& returns, int32_t T,
                         const sampler_settings& settings, model_state& state, stream& chain_rng,
                         block_iteration_workspace& workspace, const iteration_hook& poll = {});

}  // namespace svmh

#endif
