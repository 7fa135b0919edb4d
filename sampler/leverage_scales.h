#ifndef SVMH_SAMPLER_LEVERAGE_SCALES_H
#define SVMH_SAMPLER_LEVERAGE_SCALES_H

// The draws of Student-t errors with leverage. The error of day t is
// e_t = sqrt(l_t) z_t, l_t ~ IG(nu/2, (nu - 2)/2) and z_t ~ N(m_t, v_t) given
// the next shock (m_t = rho eta_t, v_t = 1 - rho^2; m = 0, v = 1 on the last
// day), so the scales cannot be integrated out of nu's law in closed form:
// they are kept as draws of their own. Given nu, the path and beta, l_t's
// conditional is proportional to
//   IG(l_t; (nu + 1)/2, ((nu - 2) + e_t^2/v_t)/2) exp(e_t m_t / (v_t sqrt(l_t))),
// the first factor that of the model without leverage. A missing day's scale
// is seen by nothing and stays integrated out.

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "returns_updates.h"
#include "streams.h"

namespace svmh {

// rho eta_t for t < T-1, 0 for the last day, from the path and (mu, phi, sigma).
void set_leverage_means(const model_state& state, returns_state& rs);

// The errors e_t = d_t exp(-h_t/2) of the observed days, from the standardised
// errors z_t exp(-h_t/2) of the path and the scales, into rs.errors.
void set_errors(const arma::vec& standardised, returns_state& rs);

// The days' steps of the scales: those proposed and those accepted.
struct scale_steps {
  int32_t accepted = 0;
  int32_t proposed = 0;
};

// One independence step a day from the first factor, accepted on the second:
// a gamma (squeeze_gamma) and a uniform a try, one try an observed day.
scale_steps draw_scales_with_leverage(returns_state& rs, stream& rng);

// nu with the scales moved along: a random walk on log(nu - 2), each observed
// day's G_t = ((nu - 2) + e_t^2/v_t) / (2 l_t), gamma((nu + 1)/2) under the
// first factor, held at its place in the Wilson-Hilferty coordinates of
// that law, where (G/a)^(1/3) is near normal with mean 1 - 1/(9a) and
// variance 1/(9a):
//   w' = 1 - 1/(9a') + sqrt(a/a') (w - 1 + 1/(9a)),  w = (G/a)^(1/3),
// and l'_t from G'_t = a' w'^3 under nu'. Had the conditional of the scales
// only its first factor and were the coordinates exact, the step would be
// that of nu with the scales integrated out; the map's Jacobian and the
// exact densities enter the acceptance, so the step is exact as it stands.
// A normal and a uniform. Returns whether the proposal was accepted.
bool draw_nu_with_scales(const returns_model& model, returns_state& rs, stream& rng);

}  // namespace svmh

#endif
