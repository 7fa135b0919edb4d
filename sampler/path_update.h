#ifndef SVMH_SAMPLER_PATH_UPDATE_H
#define SVMH_SAMPLER_PATH_UPDATE_H

#include <armadillo>

#include "sampler.h"
#include "streams.h"

// One sweep over h_0..h_{T-1} in increasing order: each point gets a
// Metropolis-Hastings step with a normal proposal from its conditional prior,
// shifted by a first-order expansion of the observation term. Accepted values
// are written at once, so later points see them. Needs T >= 2; with T = 1 the
// read of h_1 is Armadillo's index error.
void update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng);

#endif
