#ifndef SVMH_VALIDATION_DESIGNS_H
#define SVMH_VALIDATION_DESIGNS_H

// The designs the test suite runs, and their longer versions for a person to
// look at. The short ones are sized to finish in well under two minutes on
// two cores.

#include <vector>

#include "calibration.h"
#include "joint_distribution.h"

namespace svmh {

// Two prior settings, each with k = 1 and k = 4, and a prior whose large
// sigma gives isolated extreme observations. For the block kernel its blocks
// are 4 points long, so that the series of 10 has boundaries inside it.
std::vector<joint_design> joint_designs(bool long_run, chain_kernel kernel = chain_kernel::single);

// The models on the returns on the persistent prior (block kernel, blocks of
// 4 points over T = 10): normal errors, Student-t errors, a mean of a
// constant and a regressor, missing days (the first among them), all of
// them together, leverage, leverage (rho about -0.5) with all of them
// together and six missing days (runs of them, the first among them), and
// an AR(2) mean.
std::vector<joint_design> returns_joint_designs(bool long_run);

calibration_design calibration_design_for(bool long_run, int threads,
                                          chain_kernel kernel = chain_kernel::single);

// Simulation-based calibration of the models on the returns, each part alone
// and all together: Student-t errors, a constant and a regressor, missing
// days (the first among them), leverage; all of them; and Student-t errors
// with an AR(2) mean.
std::vector<calibration_design> returns_calibration_designs(bool long_run, int threads);

// The parameters' laws and held values of the user's choice, on the
// persistent prior (T = 10, the block kernel's blocks of 4 points): the gamma
// law of sigma2 under both kernels and with leverage, and mu, phi, sigma, nu
// and rho each held, on y and on the returns; with leverage, holding any of
// phi, sigma and rho moves the others one at a time; and a given law of h_0
// under both kernels and with leverage.
std::vector<joint_design> choice_joint_designs(bool long_run);

// Simulation-based calibration of the same choices (block kernel, T = 60):
// the gamma law of sigma2, phi held, on the returns with leverage and
// Student-t errors the gamma law with mu held, and a given law of h_0. A held
// parameter is not ranked.
std::vector<calibration_design> choice_calibration_designs(bool long_run, int threads);

// The family-wise probability that a correct sampler fails any check.
constexpr double validation_alpha = 0.001;

}  // namespace svmh

#endif
