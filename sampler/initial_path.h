#ifndef SVMH_SAMPLER_INITIAL_PATH_H
#define SVMH_SAMPLER_INITIAL_PATH_H

#include <cstdint>

#include <armadillo>

#include "streams.h"

namespace svmh {

// Draws a starting path of length T from the autoregression at the starting
// values: h_0 from the stationary law, then the recursion. Draws on `rng`, the
// caller's copy of a stream, so the path never depends on the chain's seed.
// The out-values are written, equal to the inputs, only once the path is drawn.
arma::vec simulate_initial_path(int32_t T, double mu_init, double phi01_init, double sigma2_init,
                                double& mu_out, double& phi01_out, double& sigma2_out, stream rng);

}  // namespace svmh

#endif
