#ifndef SVMH_SAMPLER_LEVERAGE_PATH_UPDATE_H
#define SVMH_SAMPLER_LEVERAGE_PATH_UPDATE_H

// The block kernel's sweep of the path on the returns with leverage, with
// the machinery of block_sweep.h: the blocks, their phases and streams are
// those of the kernel without leverage.

#include <cstdint>

#include <svmh/sampler.h>
#include "block_path_update.h"
#include "streams.h"

namespace svmh {

// The kernel on the returns with leverage (observation_models.h): each day's
// term couples h_t and h_{t+1}, so a block [a, end) sees the terms of days
// a-1 .. end-1. The mode search is Newton's with the tridiagonal Hessian
// whose one indefinite part (the remainder of each day's curvature) is
// clamped at 0, so that the proposal's precision is always positive definite;
// it starts at the mode with the linearised observations of the model
// without leverage (log z_t^2 is h_t plus log chi-square(1)), and stops at
// path_newton_tolerance. Nothing is cached between blocks: the terms depend
// on mu, phi, sigma and rho, which the other steps change. z holds the
// z-scores, rho the correlation; mu, phi and sigma come from state; e holds
// the path's standardised errors leverage_standardised(z_t, h_t), kept in
// step with it. Draws as the kernel above.
block_sweep_acceptance update_path_in_blocks_with_leverage(const double* z, int32_t T, double rho,
                                                           model_state& state, double* e,
                                                           stream& chain_rng,
                                                           block_sweep_workspace& ws);
block_mode_search find_block_mode_with_leverage(const double* z, int32_t T, double rho,
                                                const model_state& state, int32_t a, int32_t end,
                                                block_sweep_workspace& ws,
                                                double tolerance = path_newton_tolerance);

}  // namespace svmh

#endif
