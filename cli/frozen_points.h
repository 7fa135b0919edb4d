#ifndef SVMH_CLI_FROZEN_POINTS_H
#define SVMH_CLI_FROZEN_POINTS_H

#include <string>
#include <vector>

#include <armadillo>

// The times t (1-based) whose h_t is the same in every stored draw, when at
// least two draws are stored. The single-point update accepts nearly every
// proposal where it works, so a point that never moves is one whose proposal
// overshoots: a start far from the data, or an observation far from its
// neighbours' level.
std::vector<arma::uword> frozen_points(const arma::mat& path_draws);

// The warning for them (empty when there are none): how many, which (the
// first few), and what helps.
std::string frozen_points_warning(const std::vector<arma::uword>& times, arma::uword T);

#endif
