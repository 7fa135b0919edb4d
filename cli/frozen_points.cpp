/*
 * Finds the time points whose value is the same in every stored draw and words a warning about
 * them, passing the times from one function to the other counted from 1.
 */
#include "frozen_points.h"

#include <cmath>

std::vector<arma::uword> frozen_points(const arma::mat& path_draws) {
  std::vector<arma::uword> times;
  // A single draw would make every column look frozen, and with none there is no row 0 to compare
  // against.
  if (path_draws.n_rows < 2) {
    return times;
  }
  for (arma::uword t = 0; t < path_draws.n_cols; ++t) {
    const double first = path_draws(0, t);
    // Stops at the first draw that differs from row 0, so only a frozen column is read to its end.
    arma::uword r = 1;
    // A NaN that stays NaN counts as frozen too.
    while (r < path_draws.n_rows &&
           (path_draws(r, t) == first || (std::isnan(path_draws(r, t)) && std::isnan(first)))) {
      ++r;
    }
    if (r == path_draws.n_rows) {
      times.push_back(t + 1);
    }
  }
  return times;
}

std::string frozen_points_warning(const std::vector<arma::uword>& times, arma::uword T) {
  if (times.empty()) {
    return {};
  }
  // With 12 times, the first ten are printed, then ", ...", while the count still says 12.
  constexpr std::size_t listed = 10;
  std::string which;
  for (std::size_t i = 0; i < times.size() && i < listed; ++i) {
    which += (i == 0 ? "" : ", ") + std::to_string(times[i]);
  }
  if (times.size() > listed) {
    which += ", ...";
  }
  return std::to_string(times.size()) + " of " + std::to_string(T) +
         " points of the path never moved in the stored draws (t = " + which +
         "): their proposals overshoot. A start far from the data does this: leave --mu-init "
         "to its default from the series, or start nearer the data; an observation far from "
         "its neighbours' level (a crash day) stays frozen whatever the start: check it, or "
         "treat it before the run";
}
