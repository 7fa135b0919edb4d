#ifndef SVMH_RESIDUALS_H
#define SVMH_RESIDUALS_H

#include <vector>

#include <armadillo>

namespace svmh {

// The standardised residuals d_t / exp(m_t / 2) of a fit: d the returns less
// their mean (the model's demeaned returns), m_t the posterior median of h_t
// over the stored paths of every chain (the 0.5 quantile of quantiles.h).
// Under the model with k = 1 they are standard normal. Throws
// std::invalid_argument when there is no stored draw, when the matrices'
// T differ, or when the returns are not one a t.
[[nodiscard]] arma::vec standardised_residuals(const arma::vec& returns,
                                               const std::vector<const arma::mat*>& path_draws);

}  // namespace svmh

#endif
