/*
 * Updates the volatility path block by block, each block by a Metropolis-Hastings step whose
 * proposal does not start from the block's current values. A Newton search finds the mode of the
 * block's conditional, a normal draw is made around it with the precision of the last Newton step,
 * and the acceptance compares the days' terms and the prior at the proposed and current values.
 * The sweep first draws the layout and a key from the chain's stream; each block then has its own
 * stream, set by the key and its index. An accepted block replaces its stretch of h and e
 * together, as later blocks read both.
 */
#include "leverage_path_update.h"

#include <algorithm>
#include <cmath>

#include "block_sweep.h"

namespace svmh {

namespace {

// The block [a, a+n) of the path with leverage: its values x, the rest of the
// path h with its standardised errors e, and the days whose terms involve it.
struct leverage_block {
  const leverage_return_observations& model;
  int32_t a, n;
  const double* h;  // the whole path; the block's own values are read from x
  const double* e;  // e_t = leverage_standardised(z_t, h_t) of the whole path

  // With a = 10 and n = 5, days 10 to 14 come from x, while h_9 and h_15 come from the path. The
  // first and last terms therefore mix proposed and fixed values.
  double at(const double* x, int32_t t) const { return t >= a && t < a + n ? x[t - a] : h[t]; }
  int32_t first_day() const { return a > 0 ? a - 1 : 0; }
  int32_t end_day() const { return a + n; }  // one past the last
};

// The days' terms at the path's current values.
double current_leverage_terms(const leverage_block& b) {
  double sum = 0;
  for (int32_t t = b.first_day(); t < b.end_day(); ++t) {
    const double next = has_next_shock(b.model, t) ? b.h[t + 1] : 0.0;
    // Uses the stored errors, so e has to match h on these days when a block is updated.
    sum += observation_log_density_of_error(b.model, t, b.h[t], b.e[t], next);
  }
  return sum;
}

// The days' terms with the block at x, whose standardised errors go to x_e.
double proposed_leverage_terms(const leverage_block& b, const double* x, double* x_e) {
  // The block's errors are filled in first because the sum below reads them, and an accepted
  // proposal copies them into e.
  for (int32_t i = 0; i < b.n; ++i) {
    x_e[i] = leverage_standardised(b.model.z[b.a + i], x[i]);
  }
  double sum = 0;
  for (int32_t t = b.first_day(); t < b.end_day(); ++t) {
    const double next = has_next_shock(b.model, t) ? b.at(x, t + 1) : 0.0;
    // Only day a-1 lies before the block; its h is fixed, so its stored error still holds.
    const double e = t >= b.a ? x_e[t - b.a] : b.e[t];
    sum += observation_log_density_of_error(b.model, t, b.at(x, t), e, next);
  }
  return sum;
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
    // The solve leaves the starting point's deviations from mu in the gradient buffer.
    for (int32_t i = 0; i < b.n; ++i) {
      x[i] = b.mu + g[i];
    }
  }
  for (int step = 0; step < path_newton_step_limit; ++step) {
    for (int32_t i = 0; i < b.n; ++i) {
      g[i] = prior_slope(b, c, x, i);
      diag[i] = c[i] * b.inv_s2;
      // off[i] couples days i-1 and i of the block, which is why day i's cross term goes to off[i
      // + 1] below.
      off[i] = -(b.phi * b.inv_s2);
    }
    // In a block of one day both pulls land on the same entry.
    g[0] += b.left_pull;
    g[b.n - 1] += b.right_pull;
    for (int32_t t = lb.first_day(); t < lb.end_day(); ++t) {
      const bool next_exists = has_next_shock(lb.model, t);
      const leverage_slope s =
          observation_derivatives(lb.model, t, lb.at(x, t), next_exists ? lb.at(x, t + 1) : 0.0);
      // Day a-1 gives i = -1: it adds nothing of its own, but its shock depends on h_a, so it adds
      // to entry 0 through the next-day terms. The block's last day has its own terms but no next
      // day inside the block.
      const int32_t i = t - b.a;
      const bool own = i >= 0;
      const bool next_in = next_exists && i + 1 < b.n;
      if (own) {
        g[i] += s.gradient;
        // The clamp alters only the precision and not the gradient, so a point where the steps
        // vanish is still a stationary point of the true conditional.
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
    // g goes in as the slope and comes out as the Newton step.
    solve_factored(b.n, ws.factor_d.data(), ws.factor_r.data(), g);
    double largest = 0;
    for (int32_t i = 0; i < b.n; ++i) {
      x[i] += g[i];
      largest = std::max(largest, std::fabs(g[i]));
    }
    // Tested after the step is taken, so diag, off and the factor belong to the point just before
    // the final x.
    if (largest < tolerance) {
      return true;
    }
  }
  return false;
}

// h and e are the block's current values and errors, which an accepted
// proposal replaces. Returns whether it was accepted.
bool update_leverage_block(const block_conditional<leverage_return_observations>& b,
                           const leverage_block& lb, const double* c, double* h, double* e,
                           block_stream& rng, block_scratch& ws) {
  // The result is not checked: a search stopped at the step limit still gives a centre and
  // precision that do not depend on the block's current values, and the acceptance corrects for a
  // poor centre. Reading the current values in the search would break this, as the reverse
  // proposal would then have another law.
  find_leverage_block_mode(b, lb, c, ws, path_newton_tolerance);
  const int32_t n = b.n;
  const double* m = ws.mode.data();
  double* x = ws.proposal.data();
  // The offset arrives in ws.proposal, and zz is its quadratic form in the proposal's precision.
  const double zz = draw_proposal_offset(n, rng, ws);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = m[i] + x[i];
  }
  double* x_e = ws.proposal_obs.data();
  const double log_target_ratio =
      (proposed_leverage_terms(lb, x, x_e) + block_prior_term(b, c, x)) -
      (current_leverage_terms(lb) + block_prior_term(b, c, h));
  // Both densities share one precision, so their determinants cancel. With zz = 4 and a form of 6
  // at the current values this is -2 + 3 = 1, which is taken off the target's log-ratio.
  const double log_proposal_ratio =
      zz * (-0.5) + precision_form(n, ws.diag.data(), ws.off.data(), h, m) * 0.5;
  const double log_u = std::log(draw_uniform(rng));
  if (log_u < log_target_ratio - log_proposal_ratio) {
    std::copy(x, x + n, h);
    std::copy(x_e, x_e + n, e);
    return true;
  }
  return false;
}

leverage_return_observations leverage_model_at(const double* z, int32_t T, double rho,
                                               const model_state& state) {
  return {z, T, state.mu, state.phi, state.sigma, rho};
}

}  // namespace

block_sweep_acceptance update_path_in_blocks_with_leverage(const double* z, int32_t T, double rho,
                                                           model_state& state, double* e,
                                                           stream& chain_rng,
                                                           block_sweep_workspace& ws) {
  if (T <= 0) {
    return {};
  }
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  // The days' terms use state.sigma and the prior uses state.sigma2, so the two must agree before
  // the sweep starts.
  const double inv_s2 = 1 / state.sigma2;
  double* h = state.h.memptr();
  // The layout is drawn before the key; swapping the two would change the chain that a given
  // stream produces.
  const sweep_blocks_layout layout =
      lay_out_blocks(T, sweep_block_length(ws.block_length, state.phi), chain_rng);
  const uint64_t key = draw_sweep_key(chain_rng);
  sweep_in_phases(layout, ws, [&](int count, int32_t first_block, block_scratch* scratch) {
    for (int k = 0; k < count; ++k) {
      // Blocks handled together are two apart: from first_block = 3 with count = 2 they are 3 and
      // 5. A block reads h and e just outside its ends, so adjoining blocks must not move at the
      // same time.
      const int32_t block = first_block + k * 2;
      const block_conditional<leverage_return_observations> b =
          make_block_conditional(model, layout.begin(block), layout.end(block), T, state, inv_s2);
      double* c = scratch[k].prior.data();
      fill_prior_coefficients(b.a, b.n, T, state.phi, ws.h0_scale, c);
      // The block's current values are h + a: the days' terms read them there.
      const leverage_block lb{model, b.a, b.n, h, e};
      // As the stream depends only on the key and the block's index, a block's draws are the same
      // whichever thread runs it.
      block_stream rng = block_stream_of(key, block);
      if (update_leverage_block(b, lb, c, h + b.a, e + b.a, rng, scratch[k])) {
        // Counted in the block's own scratch, so threads share no counter; the totals are gathered
        // after the sweep.
        ++scratch[k].accepted;
      }
    }
  });
  return take_block_acceptance(layout, ws);
}

block_mode_search find_block_mode_with_leverage(const double* z, int32_t T, double rho,
                                                const model_state& state, int32_t a, int32_t end,
                                                block_sweep_workspace& ws, double tolerance) {
  const leverage_return_observations model = leverage_model_at(z, T, rho, state);
  const block_conditional<leverage_return_observations> b =
      make_block_conditional(model, a, end, T, state, 1 / state.sigma2);
  // Overwrites the first scratch of the workspace, so it must not run while a sweep is using it.
  block_scratch& scratch = ws.scratch.front();
  fill_prior_coefficients(a, b.n, T, state.phi, ws.h0_scale, scratch.prior.data());
  // The search works from z and h alone, so no errors are passed; this block must not be given to
  // the functions that sum the days' terms.
  const leverage_block lb{model, a, b.n, state.h.memptr(), nullptr};
  const bool converged = find_leverage_block_mode(b, lb, scratch.prior.data(), scratch, tolerance);
  // Copies out just the block's n values, so the result outlives the next use of the scratch.
  return {std::vector<double>(scratch.mode.begin(), scratch.mode.begin() + b.n), converged};
}

}  // namespace svmh
