#ifndef SVMH_QUANTILES_H
#define SVMH_QUANTILES_H

#include <vector>

#include <armadillo>

namespace svmh {

// The quantile rule of every summary and table of svmh, in every front end:
// linear between the sorted values at position (n-1)*p from the first (at
// 1 + (n-1)*p counting from 1), so that the 5%, 50% and 95% of 1..10 are
// 1.45, 5.5 and 9.55. p must lie in [0, 1]; NaN when there are no values.
double quantile_of_sorted(const std::vector<double>& sorted, double p);

// Sorts in increasing order with every NaN after the numbers, as Octave
// sorts, so that a draw that is not a number leaves the order defined.
void sort_values(std::vector<double>& values);

// The quantiles at `levels` of each column of x (each column sorted by
// sort_values): levels.size() x x.n_cols. Throws std::invalid_argument for a
// level that is not a number in [0, 1].
arma::mat column_quantiles(const arma::mat& x, const std::vector<double>& levels);

}  // namespace svmh

#endif
