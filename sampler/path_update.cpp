#include "path_update.h"

#include <cmath>
#include <cstdint>

namespace {

// The normal proposal's parts that depend only on its standard deviation D.
struct normal_scale {
  double D;
  double V;      // D*D
  double log_D;  // log(D)
};

normal_scale scale_of(double D) {
  return {D, D * D, std::log(D)};
}

// Observation log-density of value x at a point with observation y_t, up to a
// constant; half_k is k*0.5.
double observation_term(double half_k, double y_t, double x) {
  return half_k * (y_t - x) - std::exp(y_t - x) * 0.5;
}

// Normal log-density of x with centre M. Both constants are kept inside each
// term, in this order, although they cancel in the ratio: the grouping fixes the bits.
double normal_term(double x, double M, const normal_scale& s, double half_log_two_pi) {
  return ((((x - M) * (-0.5)) * (x - M)) / s.V - s.log_D) - half_log_two_pi;
}

// The sweep's draws, in the stream's order: the first point's extra normal,
// then each point's proposal normal and uniform. None depends on the path, so
// drawing them first leaves the stream exactly as drawing them in the sweep.
void draw_sweep(stream& chain_rng, int32_t T, path_sweep_workspace& ws) {
  ws.normals[0] = draw_normal(chain_rng);
  for (int32_t t = 0; t < T; ++t) {
    ws.normals[static_cast<std::size_t>(t) + 1] = draw_normal(chain_rng);
    ws.log_u[static_cast<std::size_t>(t)] = std::log(draw_uniform(chain_rng));
  }
}

}  // namespace

path_sweep_workspace make_path_sweep_workspace(const arma::vec& y, double k, const arma::vec& h) {
  const int32_t T = series_length(y);
  const auto n = static_cast<std::size_t>(T > 0 ? T : 0);
  path_sweep_workspace ws{std::vector<double>(n), std::vector<double>(n),
                          std::vector<double>(n + 1), std::vector<double>(n)};
  const double half_k = k * 0.5;
  for (int32_t t = 0; t < T; ++t) {
    ws.ey[static_cast<std::size_t>(t)] = std::exp(y(t));
    ws.current_obs[static_cast<std::size_t>(t)] = observation_term(half_k, y(t), h(t));
  }
  return ws;
}

void update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng,
                 path_sweep_workspace& ws) {
  const int32_t T = series_length(y);
  if (T <= 0) {
    return;
  }
  const double phi = state.phi;
  const double mu = state.mu;
  const double sigma = state.sigma;
  arma::vec& h = state.h;

  const double w = phi * phi + 1;
  const double D0 = sigma / std::sqrt(w);  // sd of a point given both neighbours
  const double E = phi / w;                // weight of the neighbours' deviations
  const normal_scale inner = scale_of(D0);
  const normal_scale last = scale_of(sigma);
  const double half_log_two_pi = std::log(6.283185307179586) * 0.5;
  const double half_k = k * 0.5;

  draw_sweep(chain_rng, T, ws);
  // With T = 1 this read is the index error; past it every index below lies
  // inside y and h, whose length is T, so they are read unchecked.
  const double h1 = h(1);
  double* hp = h.memptr();
  const double* yp = y.memptr();

  for (int32_t t = 0; t < T; ++t) {
    const auto i = static_cast<std::size_t>(t);
    // Centre G of the point's conditional prior. The first point takes an
    // auxiliary predecessor drawn from the transition out of its current value.
    double G;
    const normal_scale* s;
    if (t == 0) {
      const double h_prev = ((hp[0] - mu) * phi + mu) + ws.normals[0] * sigma;
      G = ((h_prev + h1) - mu * 2) * E + mu;
      s = &inner;
    } else if (t == T - 1) {
      G = (hp[i - 1] - mu) * phi + mu;
      s = &last;
    } else {
      G = ((hp[i + 1] + hp[i - 1]) - mu * 2) * E + mu;
      s = &inner;
    }
    const double D = s->D;
    const double y_t = yp[i];

    const double m = ((std::exp(-G) * ws.ey[i]) - k) * ((D * 0.5) * D) + G;
    const double proposal = ws.normals[i + 1] * D + m;
    const double current = hp[i];
    const double proposal_obs = observation_term(half_k, y_t, proposal);

    const double r = ((proposal_obs + normal_term(proposal, G, *s, half_log_two_pi)) -
                      normal_term(proposal, m, *s, half_log_two_pi)) -
                     ((ws.current_obs[i] + normal_term(current, G, *s, half_log_two_pi)) -
                      normal_term(current, m, *s, half_log_two_pi));
    const double a = (0 < r) ? 0.0 : r;  // a NaN ratio stays NaN and rejects

    if (ws.log_u[i] < a) {
      hp[i] = proposal;
      ws.current_obs[i] = proposal_obs;
    }
  }
}

void update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng) {
  path_sweep_workspace ws = make_path_sweep_workspace(y, k, state.h);
  update_path(y, k, state, chain_rng, ws);
}
