#include "path_update.h"

#include <cmath>
#include <cstdint>

#include "observation_term.h"

namespace svmh {

namespace {

// The normal proposal's parts that depend only on its standard deviation D.
struct normal_scale {
  double D;
  double V;       // D*D
  double log_D;   // log(D)
  double half_V;  // (D*0.5)*D, the step of the proposal mean per unit of slope
};

normal_scale scale_of(double D) {
  return {D, D * D, std::log(D), (D * 0.5) * D};
}

// Normal log-density of x with centre M. Both constants are kept inside each
// term, in this order, although they cancel in the ratio: the grouping fixes the bits.
double normal_term(double x, double M, const normal_scale& s, double half_log_two_pi) {
  return ((((x - M) * (-0.5)) * (x - M)) / s.V - s.log_D) - half_log_two_pi;
}

}  // namespace

path_sweep_workspace make_path_sweep_workspace(const arma::vec& y, double k, const arma::vec& h) {
  const int32_t T = series_length(y);
  const auto n = static_cast<std::size_t>(T > 0 ? T : 0);
  path_sweep_workspace ws{std::vector<double>(n), std::vector<double>(n), std::nullopt};
  const double half_k = k * 0.5;
  for (int32_t t = 0; t < T; ++t) {
    ws.ey[static_cast<std::size_t>(t)] = std::exp(y(t));
    ws.current_obs[static_cast<std::size_t>(t)] = observation_term(half_k, y(t), h(t));
  }
  return ws;
}

namespace {

// What every point of one sweep shares.
struct sweep_constants {
  double k, half_k, half_log_two_pi;
  normal_scale inner;  // given both neighbours
  normal_scale last;   // the last point, given its predecessor
};

// One point's Metropolis-Hastings step around the centre G of its
// conditional prior: draws the proposal's normal, then the uniform, and
// returns the point's new value (updating its observation term and counting
// the point in `accepted` on acceptance).
[[gnu::always_inline]] inline double step_point(double G, const normal_scale& s, double ey,
                                                double y_t, double current, double& current_obs,
                                                const sweep_constants& c, stream& chain_rng,
                                                int32_t& accepted) {
  const double D = s.D;
  const double m = ((std::exp(-G) * ey) - c.k) * s.half_V + G;
  const double proposal = draw_normal(chain_rng) * D + m;
  const double proposal_obs = observation_term(c.half_k, y_t, proposal);
  const double r = ((proposal_obs + normal_term(proposal, G, s, c.half_log_two_pi)) -
                    normal_term(proposal, m, s, c.half_log_two_pi)) -
                   ((current_obs + normal_term(current, G, s, c.half_log_two_pi)) -
                    normal_term(current, m, s, c.half_log_two_pi));
  // The ratio capped at 0 is not needed: log(u) < 0 for every u in [0, 1),
  // so log(u) < min(r, 0) and log(u) < r decide alike, a NaN r rejecting in
  // both. Without the cap there is no branch on the sign of r, which is
  // positive at about half of the points and so mispredicted.
  const double log_u = std::log(draw_uniform(chain_rng));
  if (log_u < r) {
    current_obs = proposal_obs;
    ++accepted;
    return proposal;
  }
  return current;
}

}  // namespace

int32_t update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng,
                    path_sweep_workspace& ws) {
  const int32_t T = series_length(y);
  if (T <= 0) {
    return 0;
  }
  const double phi = state.phi;
  const double mu = state.mu;
  const double sigma = state.sigma;
  arma::vec& h = state.h;

  const double w = phi * phi + 1;
  const double D0 = sigma / std::sqrt(w);  // sd of a point given both neighbours
  const double E = phi / w;                // weight of the neighbours' deviations
  const double two_mu = mu * 2;
  const sweep_constants c{k, k * 0.5, std::log(6.283185307179586) * 0.5, scale_of(D0),
                          scale_of(sigma)};

  // With T = 1 this read is the index error; past it every index below lies
  // inside y and h, whose length is T, so they are read unchecked.
  const double h1 = h(1);
  double* hp = h.memptr();
  const double* yp = y.memptr();
  const double* ey = ws.ey.data();
  double* obs = ws.current_obs.data();

  // The first point: its prior centre has an auxiliary predecessor drawn from
  // the transition out of its current value, and h_1 from before the sweep.
  // Under a given law of h_0, N(mu, h0_scale sigma2), its prior given h_1 is
  // normal with precision (1/h0_scale + phi^2) / sigma2 instead; the normal
  // is drawn all the same, so that the stream stays in step.
  int32_t accepted = 0;
  const double z0 = draw_normal(chain_rng);
  double left = 0;
  if (ws.h0_scale) {
    const double w0 = 1 / *ws.h0_scale + phi * phi;
    left = step_point((h1 - mu) * (phi / w0) + mu, scale_of(sigma / std::sqrt(w0)), ey[0], yp[0],
                      hp[0], obs[0], c, chain_rng, accepted);
  } else {
    const double h_prev = ((hp[0] - mu) * phi + mu) + z0 * sigma;
    left = step_point(((h_prev + h1) - two_mu) * E + mu, c.inner, ey[0], yp[0], hp[0], obs[0], c,
                      chain_rng, accepted);
  }
  hp[0] = left;
  // Interior points: the left neighbour is this sweep's result, carried here;
  // the right one is from before the sweep.
  for (int32_t t = 1; t < T - 1; ++t) {
    const auto i = static_cast<std::size_t>(t);
    const double G = ((hp[i + 1] + left) - two_mu) * E + mu;
    left = step_point(G, c.inner, ey[i], yp[i], hp[i], obs[i], c, chain_rng, accepted);
    hp[i] = left;
  }
  // The last point, given its predecessor only.
  const auto n = static_cast<std::size_t>(T - 1);
  hp[n] = step_point((left - mu) * phi + mu, c.last, ey[n], yp[n], hp[n], obs[n], c, chain_rng,
                     accepted);
  return accepted;
}

int32_t update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng) {
  path_sweep_workspace ws = make_path_sweep_workspace(y, k, state.h);
  return update_path(y, k, state, chain_rng, ws);
}

}  // namespace svmh
