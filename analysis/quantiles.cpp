/*
 * Reads quantiles off sorted samples by linear interpolation between neighbouring order
 * statistics. A sample has to go through the sort before it is read, as the column version does
 * for each matrix column.
 */
#include <svmh/quantiles.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <svmh/number_text.h>

namespace svmh {

double quantile_of_sorted(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Five values at p = 0.05 give position 0.2: 0.8 of the smallest plus 0.2 of the next.
  const double at = (static_cast<double>(sorted.size()) - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(at));
  // At p = 1, lo is already the last index.
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (at - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

void sort_values(std::vector<double>& values) {
  // NaN compares false with everything, which std::sort's order may not meet.
  const auto numbers_end =
      std::partition(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
  // NaNs stay at the end and still count in the size.
  std::sort(values.begin(), numbers_end);
}

arma::mat column_quantiles(const arma::mat& x, const std::vector<double>& levels) {
  for (double p : levels) {
    // Negated so that a NaN level is refused too.
    if (!(p >= 0 && p <= 1)) {
      throw std::invalid_argument("a quantile's level is " + number_text(p) +
                                  ", but must be a number from 0 to 1");
    }
  }
  arma::mat q(levels.size(), x.n_cols);
  std::vector<double> column;
  for (arma::uword j = 0; j < x.n_cols; ++j) {
    column.assign(x.colptr(j), x.colptr(j) + x.n_rows);
    sort_values(column);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      q(i, j) = quantile_of_sorted(column, levels[i]);
    }
  }
  return q;
}

}  // namespace svmh
