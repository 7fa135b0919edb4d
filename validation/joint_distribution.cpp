#include "joint_distribution.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "streams.h"
#include "iteration.h"
#include "model_simulation.h"

namespace svmh {

namespace {

constexpr int n_quantities = 4;  // phi, mu, sigma2, h_0
const char* const quantity_names[n_quantities] = {"phi", "mu", "sigma2", "h_0"};
const double probabilities[] = {0.1, 0.5, 0.9};
constexpr std::size_t n_batches = 100;

void record(std::vector<double> (&series)[n_quantities], double phi, double mu, double sigma2,
            double h0) {
  series[0].push_back(phi);
  series[1].push_back(mu);
  series[2].push_back(sigma2);
  series[3].push_back(h0);
}

// Mean of f over the draws, and the standard error of that mean by batch means.
template <typename F>
void batch_mean(const std::vector<double>& x, F f, double& mean, double& standard_error) {
  const std::size_t size = x.size() / n_batches;
  std::vector<double> batch(n_batches, 0.0);
  double total = 0;
  for (std::size_t b = 0; b < n_batches; ++b) {
    for (std::size_t i = 0; i < size; ++i) {
      batch[b] += f(x[b * size + i]);
    }
    batch[b] /= static_cast<double>(size);
    total += batch[b];
  }
  mean = total / n_batches;
  double ss = 0;
  for (double v : batch) {
    ss += (v - mean) * (v - mean);
  }
  standard_error = std::sqrt(ss / (n_batches - 1) / n_batches);
}

template <typename F>
void independent_mean(const std::vector<double>& x, F f, double& mean, double& standard_error) {
  double s = 0, ss = 0;
  for (double v : x) {
    const double fv = f(v);
    s += fv;
    ss += fv * fv;
  }
  const double n = static_cast<double>(x.size());
  mean = s / n;
  standard_error = std::sqrt(std::max(0.0, ss / n - mean * mean) / n);
}

template <typename F>
moment_check compare(const std::string& name, const std::vector<double>& chain,
                     const std::vector<double>& prior, F f) {
  double chain_mean, chain_se, prior_mean, prior_se;
  batch_mean(chain, f, chain_mean, chain_se);
  independent_mean(prior, f, prior_mean, prior_se);
  const double se = std::sqrt(chain_se * chain_se + prior_se * prior_se);
  return {name, chain_mean, prior_mean, (chain_mean - prior_mean) / se};
}

}  // namespace

std::vector<moment_check> run_joint_distribution_check(const joint_design& d) {
  stream chain_rng(d.seed);
  stream data_rng(d.seed ^ 0x9e3779b9u);
  stream prior_rng(d.seed + 0x7f4a7c15u);

  std::vector<double> prior[n_quantities];
  for (int64_t i = 0; i < d.prior_draws; ++i) {
    const model_parameters p = draw_from_prior(d.prior, prior_rng);
    const double h0 = p.mu + std::sqrt(p.sigma2 / (1 - p.phi * p.phi)) * draw_normal(prior_rng);
    record(prior, p.phi, p.mu, p.sigma2, h0);
  }

  // Start from a draw of the prior, so the alternation is stationary from the start.
  const model_parameters start = draw_from_prior(d.prior, chain_rng);
  model_state state{start.phi, start.mu, std::sqrt(start.sigma2), start.sigma2,
                    simulate_path(d.T, start, chain_rng)};
  std::vector<double> chain[n_quantities];
  for (int64_t it = 0; it < d.iterations; ++it) {
    const arma::vec y = simulate_observations(state.h, d.prior.k, data_rng);
    // The sampler's own iteration; the workspace belongs to the new y.
    if (d.kernel == chain_kernel::single) {
      path_sweep_workspace sweep = make_path_sweep_workspace(y, d.prior.k, state.h);
      run_iteration(y, d.prior, state, chain_rng, sweep);
    } else {
      block_iteration_workspace blocks =
          make_block_iteration_workspace(y, d.prior.k, state.h, d.block_length);
      run_block_iteration(y, d.prior, state, chain_rng, blocks);
    }
    record(chain, state.phi, state.mu, state.sigma2, state.h(0));
  }

  std::vector<moment_check> checks;
  for (int q = 0; q < n_quantities; ++q) {
    const std::string name = quantity_names[q];
    checks.push_back(compare(name + " mean", chain[q], prior[q], [](double x) { return x; }));
    checks.push_back(compare(name + " E[x^2]", chain[q], prior[q], [](double x) { return x * x; }));
    std::vector<double> sorted = prior[q];
    std::sort(sorted.begin(), sorted.end());
    for (double p : probabilities) {
      const double quantile = sorted[static_cast<std::size_t>(p * (sorted.size() - 1))];
      char label[48];
      std::snprintf(label, sizeof label, " P(x < q_%.1f)", p);
      checks.push_back(compare(name + label, chain[q], prior[q],
                               [quantile](double x) { return x < quantile ? 1.0 : 0.0; }));
    }
  }
  return checks;
}

double joint_check_threshold(std::size_t n_checks, double family_alpha) {
  // Batch means estimate each standard error from 100 batches: Student's t.
  const boost::math::students_t t(static_cast<double>(n_batches - 1));
  return boost::math::quantile(t, 1 - family_alpha / (2 * static_cast<double>(n_checks)));
}

joint_report run_joint_distribution_checks(const std::vector<joint_design>& designs,
                                           double family_alpha) {
  joint_report report{{}, 0};
  std::size_t n_checks = 0;
  for (const joint_design& d : designs) {
    report.checks.push_back(run_joint_distribution_check(d));
    n_checks += report.checks.back().size();
  }
  report.threshold = joint_check_threshold(n_checks, family_alpha);
  return report;
}

}  // namespace svmh
