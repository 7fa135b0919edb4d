#ifndef SVMH_VALIDATION_LITERAL_PATH_UPDATE_H
#define SVMH_VALIDATION_LITERAL_PATH_UPDATE_H

#include <armadillo>

#include <svmh/sampler.h>
#include "streams.h"

namespace svmh {

// The latent-path sweep written as plainly as possible: every term computed
// afresh at every point, every draw made where the algorithm names it. The
// sampler's own sweep must give the same bits; this is the reference.
void literal_update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng);

}  // namespace svmh

#endif
