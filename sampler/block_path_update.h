#ifndef SVMH_SAMPLER_BLOCK_PATH_UPDATE_H
#define SVMH_SAMPLER_BLOCK_PATH_UPDATE_H

// The block kernel's move of the latent path: the path is cut into blocks
// whose boundaries move every sweep, and each block gets one
// Metropolis-Hastings step with a joint proposal from the Gaussian
// approximation of its exact conditional given its two boundary neighbours,
// centred at that conditional's mode. The acceptance uses the exact densities,
// so the step is exact for every k.

#include <cstdint>
#include <optional>
#include <vector>

#include <armadillo>

#include <svmh/sampler.h>
#include "observation_models.h"
#include "streams.h"
#include "worker_pool.h"

namespace svmh {

// The blocks' length: by default chosen at each sweep from phi, about twice
// the path's memory 1/(1 - phi) (a block much shorter than the path's
// correlations moves the path slowly; a much longer one is proposed less
// well), round(2/(1 - phi)) within [path_block_length_least,
// path_block_length_most]; the first block of each sweep is shorter by a
// uniform random shift, so that no point stays at a block's edge. A workspace
// may fix the length instead (the checks of the kernel use short blocks).
constexpr int32_t path_block_length = 0;  // chosen from phi
constexpr int32_t path_block_length_least = 10;
constexpr int32_t path_block_length_most = 60;

// The length a sweep takes for blocks of `block_length` (path_block_length:
// from phi).
int32_t sweep_block_length(int32_t block_length, double phi);

// Newton's method for a block's mode stops once a step moves no point by
// this much, or after path_newton_step_limit steps. It starts at the mode
// with the linearised observations, from which one step mostly suffices for
// the proposal (whose acceptance corrects the rest); a block far from that
// start takes more. With leverage the search starts from mu, and stops at the
// tighter leverage_newton_tolerance.
constexpr double path_newton_tolerance = 0.5;
constexpr double leverage_newton_tolerance = 1e-2;
constexpr int path_newton_step_limit = 30;

// Room for one block's mode search and proposal; a sweep keeps one for each
// of its workers.
struct block_scratch {
  std::vector<double> prior, mode, diag, factor_d, factor_r, gradient, proposal, proposal_obs;
  // The precision's off-diagonal, where it varies along the block (leverage).
  std::vector<double> off;
  int32_t accepted = 0;  // the blocks of this lane a sweep accepted so far
};

// The blocks one sweep accepted, of those it proposed.
struct block_sweep_acceptance {
  int32_t accepted = 0;
  int32_t proposed = 0;
};

// What the block sweeps of one run keep: the observation term of every
// point's current value (valid for one series and for a path that only the
// block kernel changes), the workers that share out a phase's blocks, and
// room for each of them.
struct block_sweep_workspace {
  int32_t block_length = path_block_length;
  std::vector<double> current_obs;
  std::vector<block_scratch> scratch;  // one for each worker
  worker_pool_handle workers;
  std::optional<double> h0_scale;  // the law of h_0 (sampler_settings), set by the iteration
};

// A workspace for blocks of `block_length` points (the checks of the kernel
// use short blocks, so that short series have boundaries inside them), whose
// phases run on `threads` threads (the calling one among them).
block_sweep_workspace make_block_sweep_workspace(const arma::vec& y, double k, const arma::vec& h,
                                                 int32_t block_length = path_block_length,
                                                 int32_t threads = 1);

// One sweep over the blocks in two phases: the blocks 0, 2, 4, ... given
// their neighbours' current values, then 1, 3, 5, ... given the new ones.
// Blocks of one phase are conditionally independent, so a phase's blocks are
// shared out among the workspace's workers; each block draws from its own
// stream (block_streams.h), so the draws are the same for any number of
// workers. The first block is [0, shift) with shift = 1 + floor(u * L) for a
// uniform u and the workspace's block length L, the others L long from
// there, the last cut at T. Draws u and the sweep's key from chain_rng; each
// block draws its normals (one per point, in increasing t) and one uniform
// from its stream. Needs T >= 1.
block_sweep_acceptance update_path_in_blocks(const arma::vec& y, double k, model_state& state,
                                             stream& chain_rng, block_sweep_workspace& workspace);

// The same kernel on the returns themselves (observation_models.h), r_t at
// returns.r[t] for t < T; it draws on chain_rng as the kernel above does.
block_sweep_workspace make_block_sweep_workspace(const normal_return_observations& returns,
                                                 int32_t T, const arma::vec& h,
                                                 int32_t block_length = path_block_length,
                                                 int32_t threads = 1);
block_sweep_acceptance update_path_in_blocks(const normal_return_observations& returns, int32_t T,
                                             model_state& state, stream& chain_rng,
                                             block_sweep_workspace& ws);

// The observation terms the sweep keeps, anew for the path h: after the
// observations themselves have changed.
void refresh_observation_terms(const normal_return_observations& returns, int32_t T,
                               const arma::vec& h, block_sweep_workspace& ws);

// The mode search of the block [a, end) given the rest of state.h, as the
// sweep makes it but for the tolerance: the mode's estimate, and whether a
// Newton step met the tolerance within path_newton_step_limit steps.
struct block_mode_search {
  std::vector<double> mode;
  bool converged;
};
block_mode_search find_block_mode_of(const normal_return_observations& returns, int32_t T,
                                     const model_state& state, int32_t a, int32_t end,
                                     block_sweep_workspace& ws,
                                     double tolerance = path_newton_tolerance);

}  // namespace svmh

#endif
