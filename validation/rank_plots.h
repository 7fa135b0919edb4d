#ifndef SVMH_VALIDATION_RANK_PLOTS_H
#define SVMH_VALIDATION_RANK_PLOTS_H

// The rank histograms of simulation-based calibration drawn as PNG files by
// gnuplot, which runs without a shell and reads a script that holds no text
// of the user's: the counts go inline, the picture comes back on gnuplot's
// standard output and is written to its file by the tool's writer.

#include <string>
#include <vector>

#include "calibration.h"

namespace svmh {

// The gnuplot script that draws one histogram (counts per bin, with the
// count each bin expects) as a PNG on standard output.
std::string rank_histogram_script(const rank_histogram& h, const calibration_design& d);

// Runs `program` (found on the PATH) with the script on its standard input,
// and returns what it writes on its standard output. Throws
// std::runtime_error when it cannot start, fails or writes nothing.
std::string run_gnuplot(const std::string& script, const std::string& program = "gnuplot");

// Draws every histogram to DIR/ranks_NAME.png. Returns a message for each
// one that could not be drawn or written; the others are written.
std::vector<std::string> plot_rank_histograms(const calibration_design& d,
                                              const std::vector<rank_histogram>& hists,
                                              const std::string& dir,
                                              const std::string& program = "gnuplot");

}  // namespace svmh

#endif
