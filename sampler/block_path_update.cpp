#include "block_path_update.h"

#include <algorithm>
#include <cmath>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include "block_streams.h"
#include "observation_models.h"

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

template <typename Model>
block_sweep_workspace make_workspace(const Model& model, int32_t T, const arma::vec& h,
                                     int32_t block_length, int32_t threads) {
  block_sweep_workspace ws;
  ws.block_length = std::max(block_length, 1);
  ws.current_obs.resize(static_cast<std::size_t>(std::max(T, 0)));
  for (int32_t t = 0; t < T; ++t) {
    ws.current_obs[static_cast<std::size_t>(t)] = observation_log_density(model, t, h(t));
  }
  ws.workers = start_worker_pool(threads);
  ws.scratch.assign(static_cast<std::size_t>(worker_count(ws.workers.get())),
                    make_block_scratch(ws.block_length));
  return ws;
}

}  // namespace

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
  const Model& model;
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

// The factors L D L' of the symmetric tridiagonal matrix with diagonal `diag`
// and every off-diagonal element `off`: D in `d`, and L's subdiagonal in `r`
// (r[0] unused; L has a unit diagonal). No roots, one division a row on the
// recursion.
void factor_tridiagonal(int32_t n, const double* diag, double off, double* d, double* r) {
  d[0] = diag[0];
  for (int32_t i = 1; i < n; ++i) {
    r[i] = off / d[i - 1];
    d[i] = diag[i] - r[i] * off;
  }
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

// The start of Newton's method: the mode of the block's conditional with the
// linearised observations, one tridiagonal solve.
template <typename Model>
void start_block_mode(const block_conditional<Model>& b, const double* c,
                      const linear_observations& l, block_scratch& ws) {
  double* x = ws.mode.data();
  double* g = ws.gradient.data();
  const double off = -(b.phi * b.inv_s2);
  for (int32_t i = 0; i < b.n; ++i) {
    const linear_point p = linear_point_at(b.model, l, b.a + i, b.mu);
    ws.diag[i] = c[i] * b.inv_s2 + p.weight;
    g[i] = p.weight * p.deviation;
  }
  g[0] += b.left_pull;
  g[b.n - 1] += b.right_pull;
  factor_tridiagonal(b.n, ws.diag.data(), off, ws.factor_d.data(), ws.factor_r.data());
  solve_factored(b.n, ws.factor_d.data(), ws.factor_r.data(), g);
  for (int32_t i = 0; i < b.n; ++i) {
    x[i] = b.mu + g[i];
  }
}

// Newton's method for the block's mode, from start_block_mode's. Leaves the mode's
// estimate in ws.mode and, in ws.diag, ws.factor_d and ws.factor_r, the
// negative Hessian of the last step and its factors: the proposal's precision.
// Nothing here depends on the block's current values.
// Returns whether a step met the tolerance.
template <typename Model>
bool find_block_mode(const block_conditional<Model>& b, const double* c,
                     const linear_observations& l, block_scratch& ws) {
  double* x = ws.mode.data();
  double* g = ws.gradient.data();
  const double off = -(b.phi * b.inv_s2);
  start_block_mode(b, c, l, ws);
  for (int step = 0; step < path_newton_step_limit; ++step) {
    for (int32_t i = 0; i < b.n; ++i) {
      const observation_slope s = observation_derivatives(b.model, b.a + i, x[i]);
      g[i] = s.gradient + prior_slope(b, c, x, i);
      ws.diag[i] = c[i] * b.inv_s2 + s.curvature;
    }
    g[0] += b.left_pull;
    g[b.n - 1] += b.right_pull;
    factor_tridiagonal(b.n, ws.diag.data(), off, ws.factor_d.data(), ws.factor_r.data());
    solve_factored(b.n, ws.factor_d.data(), ws.factor_r.data(), g);
    double largest = 0;
    for (int32_t i = 0; i < b.n; ++i) {
      x[i] += g[i];
      largest = std::max(largest, std::fabs(g[i]));
    }
    if (largest < path_newton_tolerance) {
      return true;
    }
  }
  return false;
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

// The proposal's offset from the mode, L'^{-1} D^{-1/2} z for n standard
// normal z, whose precision is L D L' (the factors in ws), into ws.proposal;
// returns z'z.
template <typename Rng>
double draw_proposal_offset(int32_t n, Rng& rng, block_scratch& ws) {
  double* x = ws.proposal.data();
  double zz = 0;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = draw_normal(rng);
    zz += x[i] * x[i];
  }
  const double* d = ws.factor_d.data();
  const double* r = ws.factor_r.data();
  x[n - 1] = x[n - 1] / std::sqrt(d[n - 1]);
  for (int32_t i = n - 2; i >= 0; --i) {
    x[i] = x[i] / std::sqrt(d[i]) - r[i + 1] * x[i + 1];
  }
  return zz;
}

// One Metropolis-Hastings step for the block: an independence proposal from
// the normal law with the mode's estimate as mean and the last Newton step's
// negative Hessian as precision.
template <typename Model>
void update_block(const block_conditional<Model>& b, const double* c, const linear_observations& l,
                  double* h, double* obs, block_stream& rng, block_scratch& ws) {
  find_block_mode(b, c, l, ws);
  const int32_t n = b.n;
  const double off = -(b.phi * b.inv_s2);
  const double* m = ws.mode.data();
  double* x = ws.proposal.data();
  double* x_obs = ws.proposal_obs.data();
  const double zz = draw_proposal_offset(n, rng, ws);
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

// Runs update(a, end, rng, scratch) for every block of the sweep, the even
// ones then the odd ones, each phase shared out among the workers in
// contiguous runs of blocks.
template <typename Update>
void sweep_in_phases(int32_t T, stream& chain_rng, block_sweep_workspace& ws, Update&& update) {
  const sweep_blocks_layout layout = lay_out_blocks(T, ws.block_length, chain_rng);
  const uint64_t key = draw_sweep_key(chain_rng);
  const int32_t workers = worker_count(ws.workers.get());
  for (int32_t parity = 0; parity < 2; ++parity) {
    const int64_t in_phase = (layout.count - parity + 1) / 2;
    auto job = [&](int32_t w) {
      const int64_t first = in_phase * w / workers, last = in_phase * (w + 1) / workers;
      for (int64_t j = first; j < last; ++j) {
        const auto b = static_cast<int32_t>(parity + j * 2);
        block_stream rng = block_stream_of(key, b);
        update(layout.begin(b), layout.end(b), rng, ws.scratch[static_cast<std::size_t>(w)]);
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
  sweep_in_phases(
      T, chain_rng, ws, [&](int32_t a, int32_t end, block_stream& rng, block_scratch& scratch) {
        const block_conditional<Model> b = make_block_conditional(model, a, end, T, state, inv_s2);
        double* c = scratch.prior.data();
        fill_prior_coefficients(a, b.n, T, state.phi, c);
        update_block(b, c, l, h + a, obs + a, rng, scratch);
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
                                     block_sweep_workspace& ws) {
  const block_conditional<normal_return_observations> b =
      make_block_conditional(returns, a, end, T, state, 1 / state.sigma2);
  block_scratch& scratch = ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, scratch.prior.data());
  const bool converged =
      find_block_mode(b, scratch.prior.data(), linear_observations_of(returns), scratch);
  return {std::vector<double>(scratch.mode.begin(), scratch.mode.begin() + b.n), converged};
}

namespace {

// The block [a, a+n) of the path with leverage: its values x, the rest of the
// path h, and the days whose terms involve it.
struct leverage_block {
  const leverage_return_observations& model;
  int32_t a, n;
  const double* h;  // the whole path; the block's own values are read from x

  double at(const double* x, int32_t t) const { return t >= a && t < a + n ? x[t - a] : h[t]; }
  int32_t first_day() const { return a > 0 ? a - 1 : 0; }
  int32_t end_day() const { return a + n; }  // one past the last
};

double leverage_terms(const leverage_block& b, const double* x) {
  double sum = 0;
  for (int32_t t = b.first_day(); t < b.end_day(); ++t) {
    const double next = has_next_shock(b.model, t) ? b.at(x, t + 1) : 0.0;
    sum += observation_log_density(b.model, t, b.at(x, t), next);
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

// Newton's method from d = 0 as find_block_mode, with the days' terms of the
// leverage model: ws.diag and ws.off hold the last step's precision.
bool find_leverage_block_mode(const block_conditional<leverage_return_observations>& b,
                              const leverage_block& lb, const double* c, block_scratch& ws) {
  double* x = ws.mode.data();
  double* g = ws.gradient.data();
  double* diag = ws.diag.data();
  double* off = ws.off.data();
  for (int32_t i = 0; i < b.n; ++i) {
    x[i] = b.mu;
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
    if (largest < path_newton_tolerance) {
      return true;
    }
  }
  return false;
}

void update_leverage_block(const block_conditional<leverage_return_observations>& b,
                           const leverage_block& lb, const double* c, double* h, block_stream& rng,
                           block_scratch& ws) {
  find_leverage_block_mode(b, lb, c, ws);
  const int32_t n = b.n;
  const double* m = ws.mode.data();
  double* x = ws.proposal.data();
  const double zz = draw_proposal_offset(n, rng, ws);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = m[i] + x[i];
  }
  const double log_target_ratio = (leverage_terms(lb, x) + block_prior_term(b, c, x)) -
                                  (leverage_terms(lb, h) + block_prior_term(b, c, h));
  const double log_proposal_ratio =
      zz * (-0.5) + precision_form(n, ws.diag.data(), ws.off.data(), h, m) * 0.5;
  const double log_u = std::log(draw_uniform(rng));
  if (log_u < log_target_ratio - log_proposal_ratio) {
    std::copy(x, x + n, h);
  }
}

leverage_return_observations leverage_model_at(const double* z, int32_t T, double rho,
                                               const model_state& state) {
  return {z, T, state.mu, state.phi, state.sigma, rho};
}

}  // namespace

void update_path_in_blocks_with_leverage(const double* z, int32_t T, double rho, model_state& state,
                                         stream& chain_rng, block_sweep_workspace& ws) {
  if (T <= 0) {
    return;
  }
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  const double inv_s2 = 1 / state.sigma2;
  double* h = state.h.memptr();
  sweep_in_phases(T, chain_rng, ws,
                  [&](int32_t a, int32_t end, block_stream& rng, block_scratch& scratch) {
                    const block_conditional<leverage_return_observations> b =
                        make_block_conditional(model, a, end, T, state, inv_s2);
                    double* c = scratch.prior.data();
                    fill_prior_coefficients(a, b.n, T, state.phi, c);
                    // The block's current values are h + a: the days' terms read them there.
                    const leverage_block lb{model, a, b.n, h};
                    update_leverage_block(b, lb, c, h + a, rng, scratch);
                  });
}

block_mode_search find_block_mode_with_leverage(const double* z, int32_t T, double rho,
                                                const model_state& state, int32_t a, int32_t end,
                                                block_sweep_workspace& ws) {
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  const block_conditional<leverage_return_observations> b =
      make_block_conditional(model, a, end, T, state, 1 / state.sigma2);
  block_scratch& scratch = ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, scratch.prior.data());
  const leverage_block lb{model, a, b.n, state.h.memptr()};
  const bool converged = find_leverage_block_mode(b, lb, scratch.prior.data(), scratch);
  return {std::vector<double>(scratch.mode.begin(), scratch.mode.begin() + b.n), converged};
}

}  // namespace svmh
