#ifndef SVMH_STARTING_VALUES_H
#define SVMH_STARTING_VALUES_H

#include <armadillo>

namespace svmh {

// The digamma function psi(x) for x > 0: the recurrence psi(x) = psi(x+1) - 1/x
// up to x >= 10, then the asymptotic series through x^-14 (error below 1e-15).
// svmh_settings.m evaluates the same operations in the same order, so both
// front ends start a chain from the same bits.
double digamma(double x);

// E[log X] for X ~ chi-square(k): digamma(k/2) + log 2.
double log_chi_square_mean(double k);

// The starting mu that the data suggest: the level of y less the mean of the
// observation noise, mean(y) - E[log chi-square(k)]. A start far below or
// above the data makes the path proposal overshoot so far that points never
// move; the model's mean of y_t is mu + E[log chi-square(k)].
double mu_init_from_series(const arma::vec& y, double k);

}  // namespace svmh

#endif
