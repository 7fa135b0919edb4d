/*
 * Finds the points of a sampled path that kept the same value in all stored draws, and words a
 * warning about them. A tracker takes the paths one at a time, holding the first path and a moved
 * flag for each point, so the draws themselves need not be kept. The warning then lists the points
 * and names the remedies in the caller's style.
 */
#include <svmh/frozen_points.h>

#include <cmath>

namespace svmh {

void observe_path(frozen_tracker& tracker, const arma::vec& h) {
  if (tracker.paths == 0) {
    tracker.first.assign(h.begin(), h.end());
    tracker.moved.assign(h.n_elem, 0);
    // The first path is the reference, so at this stage all points count as unmoved. Later paths
    // must have the same length.
    tracker.unmoved = h.n_elem;
  } else if (tracker.unmoved > 0) {
    for (arma::uword t = 0; t < h.n_elem; ++t) {
      const double first = tracker.first[t];
      // A NaN that stays NaN counts as frozen too.
      if (!tracker.moved[t] && !(h(t) == first || (std::isnan(h(t)) && std::isnan(first)))) {
        tracker.moved[t] = 1;
        --tracker.unmoved;
      }
    }
  }
  ++tracker.paths;
}

std::vector<arma::uword> frozen_points(const frozen_tracker& tracker) {
  std::vector<arma::uword> times;
  // A single path has had no chance to move, so nothing is reported rather than every point.
  if (tracker.paths < 2) {
    return times;
  }
  for (std::size_t t = 0; t < tracker.moved.size(); ++t) {
    if (!tracker.moved[t]) {
      // Times are reported from 1, while the tracker counts from 0.
      times.push_back(t + 1);
    }
  }
  return times;
}

std::vector<arma::uword> frozen_points(const arma::mat& path_draws) {
  frozen_tracker tracker;
  for (arma::uword r = 0; r < path_draws.n_rows; ++r) {
    // A row is one draw, turned into a column because observe_path takes vectors.
    observe_path(tracker, path_draws.row(r).t());
  }
  return frozen_points(tracker);
}

namespace {

// How each front end's calls start a chain from the data and choose the
// block kernel.
struct remedy_names {
  const char* start_from_data;
  const char* block_kernel;
};

remedy_names remedies_of(option_style style) {
  switch (style) {
    case option_style::quoted:
      return {"give svmh_settings the series (svmh_settings(y, ...))",
              "svmh_block, or svmh_fit(..., 'kernel', 'block')"};
    case option_style::keyword:
      return {"give settings the series (svmh.settings(y, ...))", "kernel='block'"};
    case option_style::tool:
      break;
  }
  return {"leave --mu-init to its default from the series", "--kernel block"};
}

}  // namespace

std::string frozen_points_warning(const std::vector<arma::uword>& times, arma::uword T,
                                  const std::vector<std::string>& dates, option_style style) {
  if (times.empty()) {
    return {};
  }
  constexpr std::size_t listed = 10;
  // Dates are used when there is exactly one for each point; otherwise the message falls back to
  // time numbers.
  const bool dated = dates.size() == T;
  std::string which = dated ? "on " : "t = ";
  for (std::size_t i = 0; i < times.size() && i < listed; ++i) {
    // The time counts from 1 and the dates from 0, so time 1 reads dates[0]. At most ten points
    // are listed, though the count in the message covers all of them.
    which += (i == 0 ? "" : ", ") + (dated ? dates[times[i] - 1] : std::to_string(times[i]));
  }
  if (times.size() > listed) {
    which += ", ...";
  }
  return std::to_string(times.size()) + " of " + std::to_string(T) +
         " points of the path never moved in the stored draws (" + which +
         "): their proposals overshoot. A start far from the data does this: " +
         remedies_of(style).start_from_data +
         ", or start nearer the data. With the single kernel an observation far from its "
         "neighbours' level (a crash day) stays frozen whatever the start: the block kernel (" +
         remedies_of(style).block_kernel + ") moves it";
}

}  // namespace svmh
