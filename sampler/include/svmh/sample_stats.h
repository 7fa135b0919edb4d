#ifndef SVMH_SAMPLER_SAMPLE_STATS_H
#define SVMH_SAMPLER_SAMPLE_STATS_H

// What the Metropolis-Hastings steps of the chain accepted: each iteration's
// record, and the statistics of a stored draw, its averages over the n_thin
// iterations that end at that draw. Recording reads what the steps decided;
// it draws nothing and changes no draw.

#include <array>
#include <cstdint>
#include <vector>

namespace svmh {

// What the steps of one iteration accepted, set by the iteration. A step the
// kernel does not make leaves its field 0.
struct iteration_acceptance {
  // The path's sweep: the points (single kernel) or blocks (block kernel)
  // accepted, and those proposed.
  int32_t path_accepted = 0;
  int32_t path_proposed = 0;
  bool phi = false;            // phi's step given the path
  bool interweave = false;     // (mu, sigma, phi[, rho]) given the path's innovations
  bool phi_sigma_rho = false;  // with leverage, (phi, sigma, rho) given the path
  bool nu = false;             // nu's random walk
  // With leverage and Student-t errors, the scales' steps: accepted and proposed.
  int32_t scales_accepted = 0;
  int32_t scales_proposed = 0;
};

// The statistics of a stored draw, in this order; sample_stat_name gives
// each its name in the outputs.
enum sample_stat : int {
  path_accept_share,     // share of the sweep's points or blocks accepted
  phi_accept,            // phi's step given the path
  interweave_accept,     // the step given the path's innovations
  phi_sigma_rho_accept,  // with leverage, (phi, sigma, rho) given the path
  nu_accept,             // nu's step
  scale_accept_share,    // with leverage and t errors, share of the scales' steps accepted
  n_sample_stats
};

// "path_accept_share", "phi_accept", ...; nullptr outside 0..n_sample_stats-1.
[[nodiscard]] const char* sample_stat_name(int stat);

// The averages over the iterations since the last stored draw (or the
// burn-in's end): each acceptance is the share of those iterations whose
// step accepted, each share the mean of the iterations' shares.
struct draw_statistics {
  std::array<double, n_sample_stats> value{};
};

// The sums behind draw_statistics, kept by the run's loop.
struct acceptance_tally {
  int64_t iterations = 0;
  std::array<double, n_sample_stats> sum{};
};

// Adds one iteration's record. Throws nothing.
void add_iteration(acceptance_tally& tally, const iteration_acceptance& a);

// The averages (0 for a tally of no iteration). Throws nothing.
[[nodiscard]] draw_statistics averages_of(const acceptance_tally& tally);

enum class chain_kernel;
struct returns_model;

// The statistics a chain records: those of the steps its kernel makes, in
// the order of sample_stat. `returns` is the model on the returns (null for
// the model on y, whose kernel is `kernel`; a model on the returns runs the
// block kernel). Throws only std::bad_alloc.
[[nodiscard]] std::vector<int> recorded_sample_stats(chain_kernel kernel,
                                                     const returns_model* returns);

}  // namespace svmh

#endif
