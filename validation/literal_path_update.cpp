#include "literal_path_update.h"

#include <cmath>
#include <cstdint>

namespace svmh {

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

// Observation log-density of value x at a point with observation y_t, up to a constant.
double observation_term(double k, double y_t, double x) {
  return (k * 0.5) * (y_t - x) - std::exp(y_t - x) * 0.5;
}

// Normal log-density of x with centre M. Both constants are kept inside each
// term, in this order, although they cancel in the ratio: the grouping fixes the bits.
double normal_term(double x, double M, const normal_scale& s, double half_log_two_pi) {
  return ((((x - M) * (-0.5)) * (x - M)) / s.V - s.log_D) - half_log_two_pi;
}

}  // namespace

void literal_update_path(const arma::vec& y, double k, model_state& state, stream& chain_rng) {
  const int32_t T = series_length(y);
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

  for (int32_t t = 0; t < T; ++t) {
    const double y_t = y(t);
    const double ey = std::exp(y_t);

    // Centre G of the point's conditional prior. The first point takes an
    // auxiliary predecessor drawn from the transition out of its current value.
    double G;
    const normal_scale* s;
    if (t == 0) {
      const double z0 = draw_normal(chain_rng);
      const double h_prev = ((h(0) - mu) * phi + mu) + z0 * sigma;
      G = ((h_prev + h(1)) - mu * 2) * E + mu;
      s = &inner;
    } else if (t == T - 1) {
      G = (h(T - 2) - mu) * phi + mu;
      s = &last;
    } else {
      G = ((h(t + 1) + h(t - 1)) - mu * 2) * E + mu;
      s = &inner;
    }
    const double D = s->D;

    const double m = ((std::exp(-G) * ey) - k) * ((D * 0.5) * D) + G;
    const double z = draw_normal(chain_rng);
    const double proposal = z * D + m;
    const double current = h(t);

    const double r =
        ((observation_term(k, y_t, proposal) + normal_term(proposal, G, *s, half_log_two_pi)) -
         normal_term(proposal, m, *s, half_log_two_pi)) -
        ((observation_term(k, y_t, current) + normal_term(current, G, *s, half_log_two_pi)) -
         normal_term(current, m, *s, half_log_two_pi));
    const double a = (0 < r) ? 0.0 : r;  // a NaN ratio stays NaN and rejects

    const double u = draw_uniform(chain_rng);
    if (std::log(u) < a) {
      h(t) = proposal;
    }
  }
}

}  // namespace svmh
