#include "block_path_update.h"

#include <algorithm>
#include <cmath>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include "block_streams.h"
#include "observation_models.h"

namespace svmh {

namespace {

// Up to this many blocks of one phase search for their modes side by side:
// the recursions of their tridiagonal solves are independent, so that the
// processor overlaps them instead of waiting on each division in turn. Each
// block's arithmetic is what it would be alone, so the draws do not depend on
// which blocks share a search.
constexpr int block_lanes = 4;

block_scratch make_block_scratch(int32_t block_length) {
  const auto m = static_cast<std::size_t>(block_length);
  block_scratch s;
  for (std::vector<double>* v : {&s.prior, &s.mode, &s.diag, &s.factor_d, &s.factor_r, &s.gradient,
                                 &s.proposal, &s.proposal_obs, &s.off}) {
    v->resize(m);
  }
  return s;
}

template <typename Model>
block_sweep_workspace make_workspace(const Model& model, int32_t T, const arma::vec& h,
                                     int32_t block_length, int32_t threads) {
  block_sweep_workspace ws;
  ws.block_length =
      block_length == path_block_length ? path_block_length : std::max(block_length, 1);
  ws.current_obs.resize(static_cast<std::size_t>(std::max(T, 0)));
  for (int32_t t = 0; t < T; ++t) {
    ws.current_obs[static_cast<std::size_t>(t)] = observation_log_density(model, t, h(t));
  }
  ws.workers = start_worker_pool(threads);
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

// The exact conditional of the block h_a..h_{a+n-1} given everything else:
// with d_t = h_t - mu, its log-density is, up to a constant, the observation
// terms plus
//   -(1/2) inv_s2 sum_t c_t d_t^2 + inv_s2 phi sum_t d_t d_{t+1}
//   + left_pull d_a + right_pull d_{a+n-1},
// where c_t = (t == 0 ? 1 - phi^2 : 1) + (t < T-1 ? phi^2 : 0) and each pull
// is phi inv_s2 times the neighbour's deviation (0 at the series' ends).
// `model` gives the observation terms of the block's points a..a+n-1.
template <typename Model>
struct block_conditional {
  int32_t a, n;
  Model model;  // a view of the caller's series
  double mu, phi, inv_s2;
  double left_pull, right_pull;
};

double prior_coefficient(int32_t t, int32_t T, double phi) {
  return (t == 0 ? 1 - phi * phi : 1.0) + (t < T - 1 ? phi * phi : 0.0);
}

// The slope of the block's Gaussian part in x_i: the pull of the
// neighbours inside the block against point i's own deviation.
template <typename Model>
double prior_slope(const block_conditional<Model>& b, const double* c, const double* x, int32_t i) {
  const double d = x[i] - b.mu;
  double neighbours = 0;
  if (i > 0) {
    neighbours += x[i - 1] - b.mu;
  }
  if (i + 1 < b.n) {
    neighbours += x[i + 1] - b.mu;
  }
  return (neighbours * b.phi - c[i] * d) * b.inv_s2;
}

// The Gaussian part of the block's log-density at x (the block's values).
template <typename Model>
double block_prior_term(const block_conditional<Model>& b, const double* c, const double* x) {
  double quadratic = 0, cross = 0;
  for (int32_t i = 0; i < b.n; ++i) {
    const double d = x[i] - b.mu;
    quadratic += c[i] * d * d;
    if (i + 1 < b.n) {
      cross += d * (x[i + 1] - b.mu);
    }
  }
  return (quadratic * (-0.5) + cross * b.phi) * b.inv_s2 + b.left_pull * (x[0] - b.mu) +
         b.right_pull * (x[b.n - 1] - b.mu);
}

// Solves L D L' x = g in place of g.
void solve_factored(int32_t n, const double* d, const double* r, double* g) {
  for (int32_t i = 1; i < n; ++i) {
    g[i] = g[i] - r[i] * g[i - 1];
  }
  g[n - 1] = g[n - 1] / d[n - 1];
  for (int32_t i = n - 2; i >= 0; --i) {
    g[i] = g[i] / d[i] - r[i + 1] * g[i + 1];
  }
}

// The normal law that the observation term is near to: the observation's
// log is h_t + offset plus a normal error of precision `weight` (the mean and
// the inverse variance of log chi-square(k)); the start of the mode search is
// the mode under that law, which takes no exp.
struct linear_observations {
  double offset, weight;
};

linear_observations linear_observations_of(double half_k) {
  return {boost::math::digamma(half_k) + std::log(2.0), 1 / boost::math::trigamma(half_k)};
}

linear_observations linear_observations_of(const log_chi_square_observations& m) {
  return linear_observations_of(m.half_k);
}

linear_observations linear_observations_of(const normal_return_observations&) {
  return linear_observations_of(0.5);
}

// The point's linearised observation: its weight, and its value less the
// offset, in the deviation from mu.
struct linear_point {
  double weight, deviation;
};

linear_point linear_point_at(const log_chi_square_observations& m, const linear_observations& l,
                             int32_t t, double mu) {
  return {l.weight, (m.y[t] - l.offset) - mu};
}

// A missing day, or a zero return (whose log is -inf), gives no weight.
linear_point linear_point_at(const normal_return_observations& m, const linear_observations& l,
                             int32_t t, double mu) {
  const double r = m.r[t];
  if (is_missing_return(r) || r == 0) {
    return {0, 0};
  }
  return {l.weight, (std::log(r * r) - l.offset) - mu};
}

// With leverage the start leaves the days' correlation out: log z_t^2 is
// h_t plus log chi-square(1), as without leverage.
linear_observations linear_observations_of(const leverage_return_observations&) {
  return linear_observations_of(0.5);
}

linear_point linear_point_at(const leverage_return_observations& m, const linear_observations& l,
                             int32_t t, double mu) {
  return linear_point_at(normal_return_observations{m.z}, l, t, mu);
}

// The tridiagonal systems of `count` blocks, each in its scratch, factored
// and solved side by side, their rows taken in turn: the diagonal in diag,
// every off-diagonal element `off`; the factors L D L' out (D in factor_d,
// L's subdiagonal in factor_r, factor_r[0] unused; L has a unit diagonal, so
// no roots and one division a row on the recursion), and the gradient solved
// in place (as solve_factored does).
void factor_and_solve_side_by_side(int count, block_scratch* const* lanes, const int32_t* n,
                                   double off) {
  const double* diag[block_lanes];
  double *d[block_lanes], *r[block_lanes], *g[block_lanes];
  int32_t longest = 0;
  for (int l = 0; l < count; ++l) {
    diag[l] = lanes[l]->diag.data();
    d[l] = lanes[l]->factor_d.data();
    r[l] = lanes[l]->factor_r.data();
    g[l] = lanes[l]->gradient.data();
    d[l][0] = diag[l][0];
    longest = std::max(longest, n[l]);
  }
  for (int32_t i = 1; i < longest; ++i) {
    for (int l = 0; l < count; ++l) {
      if (i < n[l]) {
        r[l][i] = off / d[l][i - 1];
        d[l][i] = diag[l][i] - r[l][i] * off;
        g[l][i] = g[l][i] - r[l][i] * g[l][i - 1];
      }
    }
  }
  for (int l = 0; l < count; ++l) {
    g[l][n[l] - 1] = g[l][n[l] - 1] / d[l][n[l] - 1];
  }
  for (int32_t i = longest - 2; i >= 0; --i) {
    for (int l = 0; l < count; ++l) {
      if (i < n[l] - 1) {
        g[l][i] = g[l][i] / d[l][i] - r[l][i + 1] * g[l][i + 1];
      }
    }
  }
}

// The system of the start of Newton's method: the mode of the block's
// conditional with the linearised observations.
template <typename Model>
void set_start_system(const block_conditional<Model>& b, const linear_observations& l,
                      block_scratch& ws) {
  const double* c = ws.prior.data();
  double* g = ws.gradient.data();
  for (int32_t i = 0; i < b.n; ++i) {
    const linear_point p = linear_point_at(b.model, l, b.a + i, b.mu);
    ws.diag[i] = c[i] * b.inv_s2 + p.weight;
    g[i] = p.weight * p.deviation;
  }
  g[0] += b.left_pull;
  g[b.n - 1] += b.right_pull;
}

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
      if (largest < tolerance) {
        converged[active[j]] = true;
      } else {
        active[kept++] = active[j];
      }
    }
    n_active = kept;
  }
}

// (x - m)' P (x - m) for the tridiagonal precision P (diagonal `diag`,
// off-diagonal `off`).
double precision_form(int32_t n, const double* diag, double off, const double* x, const double* m) {
  double sum = 0, cross = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i] - m[i];
    sum += diag[i] * v * v;
    if (i + 1 < n) {
      cross += v * (x[i + 1] - m[i + 1]);
    }
  }
  return sum + (cross * off) * 2;
}

// n standard normal z into ws.proposal; returns z'z.
template <typename Rng>
double draw_standard_normals(int32_t n, Rng& rng, block_scratch& ws) {
  double* x = ws.proposal.data();
  double zz = 0;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = draw_normal(rng);
    zz += x[i] * x[i];
  }
  return zz;
}

// The proposals' offsets from the modes, L'^{-1} D^{-1/2} z for the normals z
// in each lane's proposal, whose precision is L D L' (the factors in its
// scratch): `count` blocks side by side, as factor_and_solve_side_by_side.
void scale_offsets_side_by_side(int count, block_scratch* const* lanes, const int32_t* n) {
  double* x[block_lanes];
  const double *d[block_lanes], *r[block_lanes];
  int32_t longest = 0;
  for (int l = 0; l < count; ++l) {
    x[l] = lanes[l]->proposal.data();
    d[l] = lanes[l]->factor_d.data();
    r[l] = lanes[l]->factor_r.data();
    x[l][n[l] - 1] = x[l][n[l] - 1] / std::sqrt(d[l][n[l] - 1]);
    longest = std::max(longest, n[l]);
  }
  for (int32_t i = longest - 2; i >= 0; --i) {
    for (int l = 0; l < count; ++l) {
      if (i < n[l] - 1) {
        x[l][i] = x[l][i] / std::sqrt(d[l][i]) - r[l][i + 1] * x[l][i + 1];
      }
    }
  }
}

// The proposal's offset of one block, into ws.proposal; returns z'z.
template <typename Rng>
double draw_proposal_offset(int32_t n, Rng& rng, block_scratch& ws) {
  const double zz = draw_standard_normals(n, rng, ws);
  block_scratch* lane = &ws;
  scale_offsets_side_by_side(1, &lane, &n);
  return zz;
}

// One Metropolis-Hastings step for the block, once its mode is found: an
// independence proposal from the normal law with the mode's estimate as mean
// and the last Newton step's negative Hessian as precision.
// The offset from the mode is in ws.proposal, and zz is z'z of its normals.
template <typename Model>
void propose_block(const block_conditional<Model>& b, const double* c, double* h, double* obs,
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
  const double log_proposal_ratio =
      zz * (-0.5) + precision_form(n, ws.diag.data(), off, h, m) * 0.5;
  const double log_u = std::log(draw_uniform(rng));
  if (log_u < log_target_ratio - log_proposal_ratio) {
    std::copy(x, x + n, h);
    std::copy(x_obs, x_obs + n, obs);
  }
}

template <typename Model>
block_conditional<Model> make_block_conditional(const Model& model, int32_t a, int32_t end,
                                                int32_t T, const model_state& state,
                                                double inv_s2) {
  const double phi = state.phi;
  const double mu = state.mu;
  const double* h = state.h.memptr();
  block_conditional<Model> b{a, end - a, model, mu, phi, inv_s2, 0, 0};
  if (a > 0) {
    b.left_pull = (phi * inv_s2) * (h[a - 1] - mu);
  }
  if (end < T) {
    b.right_pull = (phi * inv_s2) * (h[end] - mu);
  }
  return b;
}

void fill_prior_coefficients(int32_t a, int32_t n, int32_t T, double phi, double* c) {
  for (int32_t i = 0; i < n; ++i) {
    c[i] = prior_coefficient(a + i, T, phi);
  }
}

// The blocks of a sweep: the first [0, shift), the others L long from there,
// the last cut at T.
struct sweep_blocks_layout {
  int32_t T, L, shift, count;

  int32_t begin(int32_t b) const { return b == 0 ? 0 : shift + (b - 1) * L; }
  int32_t end(int32_t b) const { return std::min(b == 0 ? shift : begin(b) + L, T); }
};

sweep_blocks_layout lay_out_blocks(int32_t T, int32_t L, stream& chain_rng) {
  const auto shift = static_cast<int32_t>(1 + std::floor(draw_uniform(chain_rng) * L));
  const int32_t count = shift >= T ? 1 : 1 + (T - shift + (L - 1)) / L;
  return {T, L, shift, count};
}

// Runs update(count, first_block, scratch) for the blocks of the sweep, the
// even ones then the odd ones: each phase shared out among the workers in
// contiguous runs of blocks, and each run in groups of up to block_lanes
// (blocks first_block, first_block + 2, ...), with one scratch a block.
template <typename Update>
void sweep_in_phases(const sweep_blocks_layout& layout, block_sweep_workspace& ws,
                     Update&& update) {
  const int32_t workers = worker_count(ws.workers.get());
  for (int32_t parity = 0; parity < 2; ++parity) {
    const int64_t in_phase = (layout.count - parity + 1) / 2;
    auto job = [&](int32_t w) {
      const int64_t first = in_phase * w / workers, last = in_phase * (w + 1) / workers;
      block_scratch* scratch = &ws.scratch[static_cast<std::size_t>(w) * block_lanes];
      for (int64_t j = first; j < last; j += block_lanes) {
        const auto count = static_cast<int>(std::min<int64_t>(block_lanes, last - j));
        update(count, static_cast<int32_t>(parity + j * 2), scratch);
      }
    };
    run_on_workers(ws.workers.get(), job);
  }
}

template <typename Model>
void sweep_blocks(const Model& model, int32_t T, model_state& state, stream& chain_rng,
                  block_sweep_workspace& ws) {
  if (T <= 0) {
    return;
  }
  const double inv_s2 = 1 / state.sigma2;
  double* h = state.h.memptr();
  double* obs = ws.current_obs.data();
  const linear_observations l = linear_observations_of(model);
  const sweep_blocks_layout layout =
      lay_out_blocks(T, sweep_block_length(ws.block_length, state.phi), chain_rng);
  const uint64_t key = draw_sweep_key(chain_rng);
  sweep_in_phases(layout, ws, [&](int count, int32_t first_block, block_scratch* scratch) {
    block_conditional<Model> b[block_lanes] = {};
    block_scratch* lanes[block_lanes] = {};
    for (int k = 0; k < count; ++k) {
      const int32_t block = first_block + k * 2;
      b[k] =
          make_block_conditional(model, layout.begin(block), layout.end(block), T, state, inv_s2);
      lanes[k] = &scratch[k];
      fill_prior_coefficients(b[k].a, b[k].n, T, state.phi, scratch[k].prior.data());
    }
    bool converged[block_lanes];
    find_block_modes(count, b, lanes, l, path_newton_tolerance, converged);
    block_stream rng[block_lanes];
    double zz[block_lanes] = {};
    int32_t n[block_lanes] = {};
    for (int k = 0; k < count; ++k) {
      rng[k] = block_stream_of(key, first_block + k * 2);
      zz[k] = draw_standard_normals(b[k].n, rng[k], scratch[k]);
      n[k] = b[k].n;
    }
    scale_offsets_side_by_side(count, lanes, n);
    for (int k = 0; k < count; ++k) {
      propose_block(b[k], scratch[k].prior.data(), h + b[k].a, obs + b[k].a, zz[k], rng[k],
                    scratch[k]);
    }
  });
}

}  // namespace

void update_path_in_blocks(const arma::vec& y, double k, model_state& state, stream& chain_rng,
                           block_sweep_workspace& ws) {
  sweep_blocks(log_chi_square_observations{y.memptr(), k * 0.5}, series_length(y), state, chain_rng,
               ws);
}

void update_path_in_blocks(const normal_return_observations& returns, int32_t T, model_state& state,
                           stream& chain_rng, block_sweep_workspace& ws) {
  sweep_blocks(returns, T, state, chain_rng, ws);
}

void refresh_observation_terms(const normal_return_observations& returns, int32_t T,
                               const arma::vec& h, block_sweep_workspace& ws) {
  for (int32_t t = 0; t < T; ++t) {
    ws.current_obs[static_cast<std::size_t>(t)] = observation_log_density(returns, t, h(t));
  }
}

block_mode_search find_block_mode_of(const normal_return_observations& returns, int32_t T,
                                     const model_state& state, int32_t a, int32_t end,
                                     block_sweep_workspace& ws, double tolerance) {
  const block_conditional<normal_return_observations> b =
      make_block_conditional(returns, a, end, T, state, 1 / state.sigma2);
  block_scratch* scratch = &ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, scratch->prior.data());
  bool converged = false;
  find_block_modes(1, &b, &scratch, linear_observations_of(returns), tolerance, &converged);
  return {std::vector<double>(scratch->mode.begin(), scratch->mode.begin() + b.n), converged};
}

namespace {

// The block [a, a+n) of the path with leverage: its values x, the rest of the
// path h with its standardised errors e, and the days whose terms involve it.
struct leverage_block {
  const leverage_return_observations& model;
  int32_t a, n;
  const double* h;  // the whole path; the block's own values are read from x
  const double* e;  // e_t = leverage_standardised(z_t, h_t) of the whole path

  double at(const double* x, int32_t t) const { return t >= a && t < a + n ? x[t - a] : h[t]; }
  int32_t first_day() const { return a > 0 ? a - 1 : 0; }
  int32_t end_day() const { return a + n; }  // one past the last
};

// The days' terms at the path's current values.
double current_leverage_terms(const leverage_block& b) {
  double sum = 0;
  for (int32_t t = b.first_day(); t < b.end_day(); ++t) {
    const double next = has_next_shock(b.model, t) ? b.h[t + 1] : 0.0;
    sum += observation_log_density_of_error(b.model, t, b.h[t], b.e[t], next);
  }
  return sum;
}

// The days' terms with the block at x, whose standardised errors go to x_e.
double proposed_leverage_terms(const leverage_block& b, const double* x, double* x_e) {
  for (int32_t i = 0; i < b.n; ++i) {
    x_e[i] = leverage_standardised(b.model.z[b.a + i], x[i]);
  }
  double sum = 0;
  for (int32_t t = b.first_day(); t < b.end_day(); ++t) {
    const double next = has_next_shock(b.model, t) ? b.at(x, t + 1) : 0.0;
    const double e = t >= b.a ? x_e[t - b.a] : b.e[t];
    sum += observation_log_density_of_error(b.model, t, b.at(x, t), e, next);
  }
  return sum;
}

// The factors L D L' of the tridiagonal matrix with diagonal `diag` and
// off-diagonal off[i] in row i and column i-1 (off[0] unused).
void factor_tridiagonal(int32_t n, const double* diag, const double* off, double* d, double* r) {
  d[0] = diag[0];
  for (int32_t i = 1; i < n; ++i) {
    r[i] = off[i] / d[i - 1];
    d[i] = diag[i] - r[i] * off[i];
  }
}

double precision_form(int32_t n, const double* diag, const double* off, const double* x,
                      const double* m) {
  double sum = 0, cross = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i] - m[i];
    sum += diag[i] * v * v;
    if (i + 1 < n) {
      cross += off[i + 1] * v * (x[i + 1] - m[i + 1]);
    }
  }
  return sum + cross * 2;
}

// Newton's method from d = 0, with the days' terms of the leverage model:
// ws.diag and ws.off hold the last step's precision.
bool find_leverage_block_mode(const block_conditional<leverage_return_observations>& b,
                              const leverage_block& lb, const double* c, block_scratch& ws,
                              double tolerance) {
  double* x = ws.mode.data();
  double* g = ws.gradient.data();
  double* diag = ws.diag.data();
  double* off = ws.off.data();
  {
    block_scratch* lane = &ws;
    const int32_t n = b.n;
    set_start_system(b, linear_observations_of(b.model), ws);
    factor_and_solve_side_by_side(1, &lane, &n, -(b.phi * b.inv_s2));
    for (int32_t i = 0; i < b.n; ++i) {
      x[i] = b.mu + g[i];
    }
  }
  for (int step = 0; step < path_newton_step_limit; ++step) {
    for (int32_t i = 0; i < b.n; ++i) {
      g[i] = prior_slope(b, c, x, i);
      diag[i] = c[i] * b.inv_s2;
      off[i] = -(b.phi * b.inv_s2);
    }
    g[0] += b.left_pull;
    g[b.n - 1] += b.right_pull;
    for (int32_t t = lb.first_day(); t < lb.end_day(); ++t) {
      const bool next_exists = has_next_shock(lb.model, t);
      const leverage_slope s =
          observation_derivatives(lb.model, t, lb.at(x, t), next_exists ? lb.at(x, t + 1) : 0.0);
      const int32_t i = t - b.a;
      const bool own = i >= 0;
      const bool next_in = next_exists && i + 1 < b.n;
      if (own) {
        g[i] += s.gradient;
        diag[i] += s.gauss_newton + std::max(s.remainder, 0.0);
      }
      if (next_in) {
        g[i + 1] += s.gradient_next;
        diag[i + 1] += s.curvature_next;
      }
      if (own && next_in) {
        off[i + 1] += s.cross;
      }
    }
    factor_tridiagonal(b.n, diag, off, ws.factor_d.data(), ws.factor_r.data());
    solve_factored(b.n, ws.factor_d.data(), ws.factor_r.data(), g);
    double largest = 0;
    for (int32_t i = 0; i < b.n; ++i) {
      x[i] += g[i];
      largest = std::max(largest, std::fabs(g[i]));
    }
    if (largest < tolerance) {
      return true;
    }
  }
  return false;
}

// h and e are the block's current values and errors, which an accepted
// proposal replaces.
void update_leverage_block(const block_conditional<leverage_return_observations>& b,
                           const leverage_block& lb, const double* c, double* h, double* e,
                           block_stream& rng, block_scratch& ws) {
  find_leverage_block_mode(b, lb, c, ws, path_newton_tolerance);
  const int32_t n = b.n;
  const double* m = ws.mode.data();
  double* x = ws.proposal.data();
  const double zz = draw_proposal_offset(n, rng, ws);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = m[i] + x[i];
  }
  double* x_e = ws.proposal_obs.data();
  const double log_target_ratio =
      (proposed_leverage_terms(lb, x, x_e) + block_prior_term(b, c, x)) -
      (current_leverage_terms(lb) + block_prior_term(b, c, h));
  const double log_proposal_ratio =
      zz * (-0.5) + precision_form(n, ws.diag.data(), ws.off.data(), h, m) * 0.5;
  const double log_u = std::log(draw_uniform(rng));
  if (log_u < log_target_ratio - log_proposal_ratio) {
    std::copy(x, x + n, h);
    std::copy(x_e, x_e + n, e);
  }
}

leverage_return_observations leverage_model_at(const double* z, int32_t T, double rho,
                                               const model_state& state) {
  return {z, T, state.mu, state.phi, state.sigma, rho};
}

}  // namespace

void update_path_in_blocks_with_leverage(const double* z, int32_t T, double rho, model_state& state,
                                         double* e, stream& chain_rng, block_sweep_workspace& ws) {
  if (T <= 0) {
    return;
  }
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  const double inv_s2 = 1 / state.sigma2;
  double* h = state.h.memptr();
  const sweep_blocks_layout layout =
      lay_out_blocks(T, sweep_block_length(ws.block_length, state.phi), chain_rng);
  const uint64_t key = draw_sweep_key(chain_rng);
  sweep_in_phases(layout, ws, [&](int count, int32_t first_block, block_scratch* scratch) {
    for (int k = 0; k < count; ++k) {
      const int32_t block = first_block + k * 2;
      const block_conditional<leverage_return_observations> b =
          make_block_conditional(model, layout.begin(block), layout.end(block), T, state, inv_s2);
      double* c = scratch[k].prior.data();
      fill_prior_coefficients(b.a, b.n, T, state.phi, c);
      // The block's current values are h + a: the days' terms read them there.
      const leverage_block lb{model, b.a, b.n, h, e};
      block_stream rng = block_stream_of(key, block);
      update_leverage_block(b, lb, c, h + b.a, e + b.a, rng, scratch[k]);
    }
  });
}

block_mode_search find_block_mode_with_leverage(const double* z, int32_t T, double rho,
                                                const model_state& state, int32_t a, int32_t end,
                                                block_sweep_workspace& ws, double tolerance) {
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  const block_conditional<leverage_return_observations> b =
      make_block_conditional(model, a, end, T, state, 1 / state.sigma2);
  block_scratch& scratch = ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, scratch.prior.data());
  const leverage_block lb{model, a, b.n, state.h.memptr(), nullptr};
  const bool converged = find_leverage_block_mode(b, lb, scratch.prior.data(), scratch, tolerance);
  return {std::vector<double>(scratch.mode.begin(), scratch.mode.begin() + b.n), converged};
}

}  // namespace svmh
