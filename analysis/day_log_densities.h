#ifndef SVMH_ANALYSIS_DAY_LOG_DENSITIES_H
#define SVMH_ANALYSIS_DAY_LOG_DENSITIES_H

// The log density of one day's return given a draw's volatility h: normal
// errors, and Student-t errors of unit variance (the models' errors), both
// of scale exp(h/2), and the t's tail. A roll's predictive mixture and the fit's pointwise
// log likelihood read them alike.

#include <cmath>

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace svmh {

namespace day_density {

// lgamma in double precision, as every density here takes it.
using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double log_two_pi = 1.837877066409345483560659472811235279;

}  // namespace day_density

// log of the t_nu density at z.
inline double t_log_density(double z, double nu) {
  using day_density::in_double;
  return (boost::math::lgamma((nu + 1) * 0.5, in_double()) -
          boost::math::lgamma(nu * 0.5, in_double())) -
         0.5 * std::log(nu * day_density::pi) - (nu + 1) * 0.5 * std::log1p((z * z) / nu);
}

// P(T < -|z|) for T ~ t_nu, from the beta variable the nearer to 0, whose
// argument is then exact.
inline double t_lower_tail(double z, double nu) {
  using day_density::in_double;
  const double z2 = z * z;
  if (nu > 2 * z2) {
    return 0.5 * boost::math::ibetac(0.5, nu * 0.5, z2 / (nu + z2), in_double());
  }
  return 0.5 * boost::math::ibeta(nu * 0.5, 0.5, nu / (nu + z2), in_double());
}

// A return whose standardised error z = (x - m) exp(-h/2) is normal.
inline double normal_return_log_density(double z, double h) {
  return -0.5 * (z * z) - 0.5 * h - 0.5 * day_density::log_two_pi;
}

// A return x - m = d whose error d exp(-h/2) is t_nu of unit variance: the
// t of scale exp(h/2) sqrt((nu - 2) / nu).
inline double unit_t_return_log_density(double d, double h, double nu) {
  const double z = d * (std::exp(h * (-0.5)) * std::sqrt(nu / (nu - 2)));
  return t_log_density(z, nu) - (0.5 * h + 0.5 * std::log((nu - 2) / nu));
}

}  // namespace svmh

#endif
