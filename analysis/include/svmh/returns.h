#ifndef SVMH_RETURNS_H
#define SVMH_RETURNS_H

#include <armadillo>

namespace svmh {

// The observation series of the model from returns: y_t = log(d_t^2 + c)
// with d = r - mean(r) and c = 0.001 * mean(d^2), a thousandth of the sample
// variance, which keeps a zero return finite (see svmh_log_squared.m for the
// reasons of that size). Throws std::invalid_argument for fewer than two
// returns, naming the first return that is not finite, and when every return
// equals the mean.
arma::vec log_squared_returns(const arma::vec& r);

}  // namespace svmh

#endif
