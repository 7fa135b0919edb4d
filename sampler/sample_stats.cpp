/*
 * Sums the acceptance results of iterations into a tally, averages the tally into draw statistics,
 * and decides which statistics a given kernel and returns model record. The statistic enumerators
 * index the sums, the averages and the name table alike, so one integer identifies a statistic
 * throughout.
 */
#include <svmh/sample_stats.h>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>

namespace svmh {

const char* sample_stat_name(int stat) {
  // The order must follow the enumerators' values, since a name is looked up by position.
  static const char* const names[n_sample_stats] = {"path_accept_share", "phi_accept",
                                                    "interweave_accept", "phi_sigma_rho_accept",
                                                    "nu_accept",         "scale_accept_share"};
  return stat >= 0 && stat < n_sample_stats ? names[stat] : nullptr;
}

namespace {

double share(int32_t accepted, int32_t proposed) {
  // The cast keeps the division from truncating: 3 of 4 gives 0.75. No proposals count as 0, which
  // pulls the average down.
  return proposed > 0 ? static_cast<double>(accepted) / proposed : 0.0;
}

}  // namespace

void add_iteration(acceptance_tally& tally, const iteration_acceptance& a) {
  ++tally.iterations;
  tally.sum[path_accept_share] += share(a.path_accepted, a.path_proposed);
  tally.sum[phi_accept] += a.phi ? 1.0 : 0.0;
  tally.sum[interweave_accept] += a.interweave ? 1.0 : 0.0;
  tally.sum[phi_sigma_rho_accept] += a.phi_sigma_rho ? 1.0 : 0.0;
  tally.sum[nu_accept] += a.nu ? 1.0 : 0.0;
  tally.sum[scale_accept_share] += share(a.scales_accepted, a.scales_proposed);
}

draw_statistics averages_of(const acceptance_tally& tally) {
  draw_statistics d;
  // An empty tally skips the division by zero and returns d as it was constructed.
  if (tally.iterations > 0) {
    for (int i = 0; i < n_sample_stats; ++i) {
      d.value[static_cast<std::size_t>(i)] =
          tally.sum[static_cast<std::size_t>(i)] / static_cast<double>(tally.iterations);
    }
  }
  return d;
}

std::vector<int> recorded_sample_stats(chain_kernel kernel, const returns_model* returns) {
  if (returns == nullptr) {
    if (kernel == chain_kernel::single) {
      return {path_accept_share, phi_accept};
    }
    return {path_accept_share, phi_accept, interweave_accept};
  }
  const bool t_errors = returns->errors == return_errors::student_t;
  std::vector<int> stats = {path_accept_share};
  // Leverage replaces phi_accept with the joint phi_sigma_rho_accept; with Student t errors as
  // well, the list ends in nu_accept, scale_accept_share.
  if (returns->leverage) {
    stats.insert(stats.end(), {phi_sigma_rho_accept, interweave_accept});
  } else {
    stats.insert(stats.end(), {phi_accept, interweave_accept});
  }
  if (t_errors) {
    stats.push_back(nu_accept);
    if (returns->leverage) {
      stats.push_back(scale_accept_share);
    }
  }
  return stats;
}

}  // namespace svmh
