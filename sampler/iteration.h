#ifndef SVMH_SAMPLER_ITERATION_H
#define SVMH_SAMPLER_ITERATION_H

#include <armadillo>

#include "path_update.h"
#include "sampler.h"
#include "streams.h"

// One iteration of the chain, the one a run makes and the posterior checks and
// benchmarks call: sigma = sqrt(sigma2), the path sweep, then mu, sigma and
// phi from their conditional steps, all drawing on chain_rng in that order.
// `sweep` belongs to y (see path_update.h); `poll` is passed to phi's search.
void run_iteration(const arma::vec& y, const sampler_settings& settings, model_state& state,
                   stream& chain_rng, path_sweep_workspace& sweep, const iteration_hook& poll = {});

#endif
