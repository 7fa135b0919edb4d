#ifndef SVMH_VALIDATION_DESIGNS_H
#define SVMH_VALIDATION_DESIGNS_H

// The designs the test suite runs, and their longer versions for a person to
// look at. The short ones are sized to finish in well under two minutes on
// two cores.

#include <vector>

#include "calibration.h"
#include "joint_distribution.h"

// Two prior settings, each with k = 1 and k = 4.
std::vector<joint_design> joint_designs(bool long_run);

calibration_design calibration_design_for(bool long_run, int threads);

// The family-wise probability that a correct sampler fails any check.
constexpr double validation_alpha = 0.001;

#endif
