/*
 * Builds the starting path h forward in time, with one normal draw per point.
 */
#include "initial_path.h"

#include <cmath>

namespace svmh {

arma::vec simulate_initial_path(int32_t T, double mu_init, double phi01_init, double sigma2_init,
                                double& mu_out, double& phi01_out, double& sigma2_out, stream rng) {
  arma::vec h(T, arma::fill::zeros);
  const double z0 = draw_normal(rng);
  // Maps (0, 1) to (-1, 1): 0.975 gives phi0 = 0.95, which keeps 1 - phi0 * phi0 positive under
  // the root.
  const double phi0 = (phi01_init + phi01_init) - 1;
  // With T = 0 this write is the index error that ends the run.
  h(0) = ((std::sqrt(sigma2_init) / std::sqrt(1 - phi0 * phi0)) * z0) + mu_init;
  for (int32_t t = 1; t < T; ++t) {
    const double z = draw_normal(rng);
    h(t) = ((1 - phi0) * mu_init + phi0 * h(t - 1)) + std::sqrt(sigma2_init) * z;
  }
  mu_out = mu_init;
  phi01_out = phi01_init;
  sigma2_out = sigma2_init;
  return h;
}

}  // namespace svmh
