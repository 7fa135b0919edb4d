#ifndef SVMH_SAMPLER_PATH_UPDATE_H
#define SVMH_SAMPLER_PATH_UPDATE_H

#include <optional>
#include <vector>

#include <armadillo>

#include <svmh/sampler.h>
#include "streams.h"

namespace svmh {

// What the sweeps of one run keep: exp(y_t), which the proposal means use and
// which never changes, and the observation term of every point's current
// value, computed where that value was proposed (or at the start). Valid for
// one series and for a path that only update_path changes.
struct path_sweep_workspace {
  std::vector<double> ey;           // exp(y_t)
  std::vector<double> current_obs;  // observation term of the current h_t
  std::optional<double> h0_scale;   // the law of h_0 (sampler_settings), set by the iteration
};

path_sweep_workspace make_path_sweep_workspace(const arma::vec& y, double k, const arma::vec& h);

// One sweep over h_0..h_{T-1} in increasing order: each point gets a
// Metropolis-Hastings step with a normal proposal from its conditional prior,
// shifted by a first-order expansion of the observation term. Accepted values
// are written at once, so later points see them. Needs T >= 2; with T = 1 the
// read of h_1 is Armadillo's index error. Returns the points accepted.
int32_t update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng,
                    path_sweep_workspace& workspace);

// The same for a single sweep, with a workspace of its own (it allocates).
int32_t update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng);

}  // namespace svmh

#endif
