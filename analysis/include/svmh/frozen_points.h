#ifndef SVMH_FROZEN_POINTS_H
#define SVMH_FROZEN_POINTS_H

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/fit_options.h>

namespace svmh {

// The times t (1-based) whose h_t is the same in every stored draw, when at
// least two draws are stored. The single-point update accepts nearly every
// proposal where it works, so a point that never moves is one whose proposal
// overshoots: a start far from the data, or an observation far from its
// neighbours' level.
std::vector<arma::uword> frozen_points(const arma::mat& path_draws);

// The same, one stored path at a time, holding O(T).
struct frozen_tracker {
  std::vector<double> first;  // the first stored path
  std::vector<char> moved;    // whether h_t has differed from it since
  arma::uword unmoved = 0;  // how many have not, so that a path that moved everywhere costs nothing
  arma::uword paths = 0;
};
void observe_path(frozen_tracker& tracker, const arma::vec& h);
std::vector<arma::uword> frozen_points(const frozen_tracker& tracker);

// The warning for them (empty when there are none): how many, which (the
// first few, as dates when `dates` holds one text for each of the T points,
// else as times t), and what helps, its options spelled in `style`. The
// front ends take the union over their chains and warn once.
std::string frozen_points_warning(const std::vector<arma::uword>& times, arma::uword T,
                                  const std::vector<std::string>& dates = {},
                                  option_style style = option_style::tool);

}  // namespace svmh

#endif
