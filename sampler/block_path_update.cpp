/*
 * Draws the latent log-variance path anew, block by block, each block by a Metropolis-Hastings
 * step from a normal law fitted at the block's mode. A workspace is made once from the starting
 * path and then passed to every sweep; it carries the observation term of each point, which must
 * always match the path it is used with. A sweep cuts the path at random, then for each group of
 * blocks fills the prior coefficients, searches the modes, draws the offsets and accepts or
 * rejects, in that order, since each step reads what the one before left in the scratch. The
 * templates serve both observation models, and the public functions only choose one.
 */
#include "block_path_update.h"

#include <algorithm>
#include <cmath>

#include "block_sweep.h"

namespace svmh {

namespace {

block_scratch make_block_scratch(int32_t block_length) {
  const auto m = static_cast<std::size_t>(block_length);
  block_scratch s;
  for (std::vector<double>* v : {&s.prior, &s.mode, &s.diag, &s.factor_d, &s.factor_r, &s.gradient,
                                 &s.proposal, &s.proposal_obs, &s.off}) {
    v->resize(m);
  }
  return s;
}

// The observation terms are computed here for the starting path h, so the first sweep must begin
// from that same h.
template <typename Model>
block_sweep_workspace make_workspace(const Model& model, int32_t T, const arma::vec& h,
                                     int32_t block_length, int32_t threads) {
  block_sweep_workspace ws;
  // Zero is kept, as it means a length chosen from phi at each sweep; other values below 1 become
  // 1, so -3 gives blocks of one point.
  ws.block_length =
      block_length == path_block_length ? path_block_length : std::max(block_length, 1);
  ws.current_obs.resize(static_cast<std::size_t>(std::max(T, 0)));
  for (int32_t t = 0; t < T; ++t) {
    ws.current_obs[static_cast<std::size_t>(t)] = observation_log_density(model, t, h(t));
  }
  ws.workers = start_worker_pool(threads);
  // The pool has to exist first, as its size sets the number of scratches: block_lanes for each
  // worker. Each has room for at least path_block_length_most points, because a length chosen from
  // phi can grow to that in a later sweep.
  ws.scratch.assign(static_cast<std::size_t>(worker_count(ws.workers.get()) * block_lanes),
                    make_block_scratch(std::max(ws.block_length, path_block_length_most)));
  return ws;
}

}  // namespace

int32_t sweep_block_length(int32_t block_length, double phi) {
  if (block_length != path_block_length) {
    return block_length;
  }
  const double length = 2 / (1 - phi);  // a NaN phi gives the least
  if (!(length >= path_block_length_least)) {
    return path_block_length_least;
  }
  // Phi = 1 makes the length infinite and ends here, so the rounding and cast below only see
  // values within the bounds.
  if (!(length <= path_block_length_most)) {
    return path_block_length_most;
  }
  return static_cast<int32_t>(std::lround(length));
}

block_sweep_workspace make_block_sweep_workspace(const arma::vec& y, double k, const arma::vec& h,
                                                 int32_t block_length, int32_t threads) {
  return make_workspace(log_chi_square_observations{y.memptr(), k * 0.5}, series_length(y), h,
                        block_length, threads);
}

block_sweep_workspace make_block_sweep_workspace(const normal_return_observations& returns,
                                                 int32_t T, const arma::vec& h,
                                                 int32_t block_length, int32_t threads) {
  return make_workspace(returns, T, h, block_length, threads);
}

namespace {

// The system of a Newton step from the mode's estimate x: the gradient of the
// block's log-density and its negative Hessian.
template <typename Model>
void set_newton_system(const block_conditional<Model>& b, block_scratch& ws) {
  const double* c = ws.prior.data();
  const double* x = ws.mode.data();
  double* g = ws.gradient.data();
  for (int32_t i = 0; i < b.n; ++i) {
    const observation_slope s = observation_derivatives(b.model, b.a + i, x[i]);
    g[i] = s.gradient + prior_slope(b, c, x, i);
    ws.diag[i] = c[i] * b.inv_s2 + s.curvature;
  }
  // The boundary neighbours enter through the two end points only; in a block of one point both
  // pulls add to the same entry.
  g[0] += b.left_pull;
  g[b.n - 1] += b.right_pull;
}

// Newton's method for the modes of `count` blocks of one sweep (the prior
// coefficients of each in its scratch's prior), side by side, each from the
// mode with the linearised observations. Leaves each mode's estimate in its
// scratch's mode and, in diag, factor_d and factor_r, the negative Hessian of
// its last step and its factors: the proposal's precision. Nothing here
// depends on the blocks' current values. Sets whether a step of each met the
// tolerance.
template <typename Model>
void find_block_modes(int count, const block_conditional<Model>* b, block_scratch* const* ws,
                      const linear_observations& l, double tolerance, bool* converged) {
  // The blocks of one sweep share phi and the variance, so the first block's off-diagonal serves
  // all of them.
  const double off = count > 0 ? -(b[0].phi * b[0].inv_s2) : 0.0;
  int32_t n[block_lanes] = {};
  for (int k = 0; k < count; ++k) {
    set_start_system(b[k], l, *ws[k]);
    n[k] = b[k].n;
    converged[k] = false;
  }
  factor_and_solve_side_by_side(count, ws, n, off);
  int active[block_lanes] = {};  // the lanes still searching
  int n_active = count;
  for (int k = 0; k < count; ++k) {
    double* x = ws[k]->mode.data();
    const double* g = ws[k]->gradient.data();
    for (int32_t i = 0; i < b[k].n; ++i) {
      // The solve leaves its solution in gradient. This first one is a deviation from mu, while
      // the later ones are steps added to x.
      x[i] = b[k].mu + g[i];
    }
    active[k] = k;
  }
  for (int step = 0; step < path_newton_step_limit && n_active > 0; ++step) {
    block_scratch* lanes[block_lanes] = {};
    int32_t lane_n[block_lanes] = {};
    for (int j = 0; j < n_active; ++j) {
      set_newton_system(b[active[j]], *ws[active[j]]);
      lanes[j] = ws[active[j]];
      lane_n[j] = b[active[j]].n;
    }
    factor_and_solve_side_by_side(n_active, lanes, lane_n, off);
    int kept = 0;
    for (int j = 0; j < n_active; ++j) {
      double* x = lanes[j]->mode.data();
      const double* g = lanes[j]->gradient.data();
      double largest = 0;
      for (int32_t i = 0; i < lane_n[j]; ++i) {
        x[i] += g[i];
        largest = std::max(largest, std::fabs(g[i]));
      }
      // The step is already added when it is tested, so the mode lies one step past the point
      // where diag and the factors were computed. A lane that is done leaves the search, which
      // keeps its factors as they are for the proposal.
      if (largest < tolerance) {
        converged[active[j]] = true;
      } else {
        // Packs the unfinished lanes to the front: if lane 1 of 0, 1, 2 is done, active becomes 0,
        // 2. Since kept never passes j, no entry is overwritten before it is read.
        active[kept++] = active[j];
      }
    }
    n_active = kept;
  }
}

// One Metropolis-Hastings step for the block, once its mode is found: an
// independence proposal from the normal law with the mode's estimate as mean
// and the last Newton step's negative Hessian as precision.
// The offset from the mode is in ws.proposal, and zz is z'z of its normals.
// Returns whether the proposal was accepted.
template <typename Model>
bool propose_block(const block_conditional<Model>& b, const double* c, double* h, double* obs,
                   double zz, block_stream& rng, block_scratch& ws) {
  const int32_t n = b.n;
  const double off = -(b.phi * b.inv_s2);
  const double* m = ws.mode.data();
  double* x = ws.proposal.data();
  double* x_obs = ws.proposal_obs.data();
  double proposal_obs = 0, current_obs = 0;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = m[i] + x[i];
    x_obs[i] = observation_log_density(b.model, b.a + i, x[i]);
    proposal_obs += x_obs[i];
    current_obs += obs[i];
  }
  const double log_target_ratio =
      (proposal_obs + block_prior_term(b, c, x)) - (current_obs + block_prior_term(b, c, h));
  // The normalising constants cancel, as both densities have the same mean and precision. With zz
  // = 4 and a form of 6 for the current values, the ratio is -2 + 3 = 1, so a target ratio of 0.5
  // is accepted with probability exp(-0.5), about 0.61.
  const double log_proposal_ratio =
      zz * (-0.5) + precision_form(n, ws.diag.data(), off, h, m) * 0.5;
  const double log_u = std::log(draw_uniform(rng));
  // A NaN ratio compares false, so the block keeps its current values.
  if (log_u < log_target_ratio - log_proposal_ratio) {
    std::copy(x, x + n, h);
    // The terms move together with the path; otherwise the next sweep would weigh its proposal
    // against stale ones.
    std::copy(x_obs, x_obs + n, obs);
    return true;
  }
  return false;
}

template <typename Model>
block_sweep_acceptance sweep_blocks(const Model& model, int32_t T, model_state& state,
                                    stream& chain_rng, block_sweep_workspace& ws) {
  if (T <= 0) {
    return {};
  }
  const double inv_s2 = 1 / state.sigma2;
  double* h = state.h.memptr();
  double* obs = ws.current_obs.data();
  const linear_observations l = linear_observations_of(model);
  // The layout draws from the chain's stream before the key does; swapping the two would change
  // every later draw for a given seed.
  const sweep_blocks_layout layout =
      lay_out_blocks(T, sweep_block_length(ws.block_length, state.phi), chain_rng);
  const uint64_t key = draw_sweep_key(chain_rng);
  sweep_in_phases(layout, ws, [&](int count, int32_t first_block, block_scratch* scratch) {
    block_conditional<Model> b[block_lanes] = {};
    block_scratch* lanes[block_lanes] = {};
    for (int k = 0; k < count; ++k) {
      // Lanes take every second block, so first_block = 4 with three lanes gives 4, 6 and 8, and
      // no block is moved beside its neighbour.
      const int32_t block = first_block + k * 2;
      b[k] =
          make_block_conditional(model, layout.begin(block), layout.end(block), T, state, inv_s2);
      lanes[k] = &scratch[k];
      fill_prior_coefficients(b[k].a, b[k].n, T, state.phi, ws.h0_scale, scratch[k].prior.data());
    }
    bool converged[block_lanes];
    find_block_modes(count, b, lanes, l, path_newton_tolerance, converged);
    block_stream rng[block_lanes];
    double zz[block_lanes] = {};
    int32_t n[block_lanes] = {};
    for (int k = 0; k < count; ++k) {
      // The stream depends on the key and the block's number alone, not on the lane or worker that
      // handles it.
      rng[k] = block_stream_of(key, first_block + k * 2);
      zz[k] = draw_standard_normals(b[k].n, rng[k], scratch[k]);
      n[k] = b[k].n;
    }
    scale_offsets_side_by_side(count, lanes, n);
    for (int k = 0; k < count; ++k) {
      // Each block writes only its own slice of h and obs, and counts in its own lane's scratch,
      // so workers share no written element.
      if (propose_block(b[k], scratch[k].prior.data(), h + b[k].a, obs + b[k].a, zz[k], rng[k],
                        scratch[k])) {
        ++scratch[k].accepted;
      }
    }
  });
  return take_block_acceptance(layout, ws);
}

}  // namespace

// Takes the y and k the workspace was made with, since its stored terms are the current side of
// the acceptance ratio.
block_sweep_acceptance update_path_in_blocks(const arma::vec& y, double k, model_state& state,
                                             stream& chain_rng, block_sweep_workspace& ws) {
  return sweep_blocks(log_chi_square_observations{y.memptr(), k * 0.5}, series_length(y), state,
                      chain_rng, ws);
}

block_sweep_acceptance update_path_in_blocks(const normal_return_observations& returns, int32_t T,
                                             model_state& state, stream& chain_rng,
                                             block_sweep_workspace& ws) {
  return sweep_blocks(returns, T, state, chain_rng, ws);
}

void refresh_observation_terms(const normal_return_observations& returns, int32_t T,
                               const arma::vec& h, block_sweep_workspace& ws) {
  for (int32_t t = 0; t < T; ++t) {
    ws.current_obs[static_cast<std::size_t>(t)] = observation_log_density(returns, t, h(t));
  }
}

// Borrows the workspace's first scratch and overwrites it, so it must not run during a sweep; the
// path and the stored terms stay unchanged. The block needs at least one point and must fit the
// scratch, whose unused tail is left out of the returned mode.
block_mode_search find_block_mode_of(const normal_return_observations& returns, int32_t T,
                                     const model_state& state, int32_t a, int32_t end,
                                     block_sweep_workspace& ws, double tolerance) {
  const block_conditional<normal_return_observations> b =
      make_block_conditional(returns, a, end, T, state, 1 / state.sigma2);
  block_scratch* scratch = &ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, ws.h0_scale, scratch->prior.data());
  bool converged = false;
  find_block_modes(1, &b, &scratch, linear_observations_of(returns), tolerance, &converged);
  return {std::vector<double>(scratch->mode.begin(), scratch->mode.begin() + b.n), converged};
}

}  // namespace svmh
