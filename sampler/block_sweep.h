#ifndef SVMH_SAMPLER_BLOCK_SWEEP_H
#define SVMH_SAMPLER_BLOCK_SWEEP_H

// What the block kernels with and without leverage share: a block's exact
// conditional given its neighbours and its Gaussian part, the linearised
// observations that start the mode search, the blocks' tridiagonal systems
// solved side by side, the proposals' offsets, and the sweep's layout and
// phases. The kernels' own header (block_path_update.h) says what a sweep
// draws; this one is their common machinery.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include "block_path_update.h"
#include "block_streams.h"
#include "observation_models.h"
#include "tridiagonal.h"

namespace svmh {

// Up to this many blocks of one phase search for their modes side by side:
// the recursions of their tridiagonal solves are independent, so that the
// processor overlaps them instead of waiting on each division in turn. Each
// block's arithmetic is what it would be alone, so the draws do not depend on
// which blocks share a search.
constexpr int block_lanes = 4;

// The exact conditional of the block h_a..h_{a+n-1} given everything else:
// with d_t = h_t - mu, its log-density is, up to a constant, the observation
// terms plus
//   -(1/2) inv_s2 sum_t c_t d_t^2 + inv_s2 phi sum_t d_t d_{t+1}
//   + left_pull d_a + right_pull d_{a+n-1},
// where c_t = (t == 0 ? b : 1) + (t < T-1 ? phi^2 : 0), b the first point's
// precision factor (first_point_precision: 1 - phi^2 when h_0 is stationary),
// and each pull
// is phi inv_s2 times the neighbour's deviation (0 at the series' ends).
// `model` gives the observation terms of the block's points a..a+n-1.
template <typename Model>
struct block_conditional {
  int32_t a, n;
  Model model;  // a view of the caller's series
  double mu, phi, inv_s2;
  double left_pull, right_pull;
};

inline double prior_coefficient(int32_t t, int32_t T, double phi, double first) {
  return (t == 0 ? first : 1.0) + (t < T - 1 ? phi * phi : 0.0);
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

// The normal law that the observation term is near to: the observation's
// log is h_t + offset plus a normal error of precision `weight` (the mean and
// the inverse variance of log chi-square(k)); the start of the mode search is
// the mode under that law, which takes no exp.
struct linear_observations {
  double offset, weight;
};

inline linear_observations linear_observations_of(double half_k) {
  return {boost::math::digamma(half_k) + std::log(2.0), 1 / boost::math::trigamma(half_k)};
}

inline linear_observations linear_observations_of(const log_chi_square_observations& m) {
  return linear_observations_of(m.half_k);
}

inline linear_observations linear_observations_of(const normal_return_observations&) {
  return linear_observations_of(0.5);
}

// The point's linearised observation: its weight, and its value less the
// offset, in the deviation from mu.
struct linear_point {
  double weight, deviation;
};

inline linear_point linear_point_at(const log_chi_square_observations& m,
                                    const linear_observations& l, int32_t t, double mu) {
  return {l.weight, (m.y[t] - l.offset) - mu};
}

// A missing day, or a zero return (whose log is -inf), gives no weight.
inline linear_point linear_point_at(const normal_return_observations& m,
                                    const linear_observations& l, int32_t t, double mu) {
  const double r = m.r[t];
  if (is_missing_return(r) || r == 0) {
    return {0, 0};
  }
  return {l.weight, (std::log(r * r) - l.offset) - mu};
}

// With leverage the start leaves the days' correlation out: log z_t^2 is
// h_t plus log chi-square(1), as without leverage.
inline linear_observations linear_observations_of(const leverage_return_observations&) {
  return linear_observations_of(0.5);
}

inline linear_point linear_point_at(const leverage_return_observations& m,
                                    const linear_observations& l, int32_t t, double mu) {
  return linear_point_at(normal_return_observations{m.z}, l, t, mu);
}

// The tridiagonal systems of `count` blocks, each in its scratch, factored
// and solved side by side, their rows taken in turn: the diagonal in diag,
// every off-diagonal element `off`; the factors L D L' out (D in factor_d,
// L's subdiagonal in factor_r, factor_r[0] unused; L has a unit diagonal, so
// no roots and one division a row on the recursion), and the gradient solved
// in place (as solve_factored does).
inline void factor_and_solve_side_by_side(int count, block_scratch* const* lanes, const int32_t* n,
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
inline void scale_offsets_side_by_side(int count, block_scratch* const* lanes, const int32_t* n) {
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

inline void fill_prior_coefficients(int32_t a, int32_t n, int32_t T, double phi,
                                    const std::optional<double>& h0_scale, double* c) {
  const double first = first_point_precision(phi, h0_scale);
  for (int32_t i = 0; i < n; ++i) {
    c[i] = prior_coefficient(a + i, T, phi, first);
  }
}

// The blocks of a sweep: the first [0, shift), the others L long from there,
// the last cut at T.
struct sweep_blocks_layout {
  int32_t T, L, shift, count;

  int32_t begin(int32_t b) const { return b == 0 ? 0 : shift + (b - 1) * L; }
  int32_t end(int32_t b) const { return std::min(b == 0 ? shift : begin(b) + L, T); }
};

inline sweep_blocks_layout lay_out_blocks(int32_t T, int32_t L, stream& chain_rng) {
  const auto shift = static_cast<int32_t>(1 + std::floor(draw_uniform(chain_rng) * L));
  const int32_t count = shift >= T ? 1 : 1 + (T - shift + (L - 1)) / L;
  return {T, L, shift, count};
}

// The blocks the sweep of `layout` accepted, as its lanes counted them
// (block_scratch::accepted), and the counts set back to 0 for the next.
inline block_sweep_acceptance take_block_acceptance(const sweep_blocks_layout& layout,
                                                    block_sweep_workspace& ws) {
  block_sweep_acceptance a{0, layout.count};
  for (block_scratch& s : ws.scratch) {
    a.accepted += s.accepted;
    s.accepted = 0;
  }
  return a;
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

}  // namespace svmh

#endif
