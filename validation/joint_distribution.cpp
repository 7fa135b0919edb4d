#include "joint_distribution.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "block_path_update.h"
#include "iteration.h"
#include "model_simulation.h"
#include "returns_iteration.h"
#include "streams.h"

namespace svmh {

namespace {

const double probabilities[] = {0.1, 0.5, 0.9};
constexpr std::size_t n_batches = 100;

// The quantities compared, by name, and their draws.
struct quantity_draws {
  std::vector<std::string> names;
  std::vector<std::vector<double>> draws;
};

// With leverage and missing days: the first missing day t with a next shock
// eta_t, whose law given the rest is the AR(1)'s alone (no leverage term), or
// -1.
int first_missing_shock(const joint_design& d) {
  if (!d.returns || !d.returns->leverage) {
    return -1;
  }
  for (arma::uword t : d.missing) {
    if (static_cast<int32_t>(t) + 1 < d.T) {
      return static_cast<int>(t);
    }
  }
  return -1;
}

// phi, mu, sigma2 and h_0; with a model of the returns also h at its first
// missing day past 0, nu, rho, each beta_j, and with leverage the shock after
// the first missing day.
quantity_draws quantities_of(const joint_design& d) {
  quantity_draws q{{"phi", "mu", "sigma2", "h_0"}, {}};
  if (d.returns) {
    for (arma::uword t : d.missing) {
      if (t > 0) {
        q.names.push_back("h_" + std::to_string(t) + " (a missing day)");
        break;
      }
    }
    for (const std::string& name : returns_parameter_names(*d.returns)) {
      if (name != "phi" && name != "mu" && name != "sigma") {
        q.names.push_back(name);
      }
    }
    const int t = first_missing_shock(d);
    if (t >= 0) {
      q.names.push_back("eta_" + std::to_string(t) + " (after a missing day)");
    }
  }
  q.draws.resize(q.names.size());
  return q;
}

void record(quantity_draws& q, const joint_design& d, double phi, double mu, double sigma2,
            const arma::vec& h, double nu, double rho, const arma::vec& beta) {
  std::size_t i = 0;
  for (double v : {phi, mu, sigma2, h(0)}) {
    q.draws[i++].push_back(v);
  }
  if (!d.returns) {
    return;
  }
  for (arma::uword t : d.missing) {
    if (t > 0) {
      q.draws[i++].push_back(h(t));
      break;
    }
  }
  if (d.returns->errors == return_errors::student_t) {
    q.draws[i++].push_back(nu);
  }
  if (d.returns->leverage) {
    q.draws[i++].push_back(rho);
  }
  for (arma::uword j = 0; j < beta.n_elem; ++j) {
    q.draws[i++].push_back(beta(j));
  }
  const int t = first_missing_shock(d);
  if (t >= 0) {
    const auto u = static_cast<arma::uword>(t);
    q.draws[i++].push_back((h(u + 1) - mu - phi * (h(u) - mu)) / std::sqrt(sigma2));
  }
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

// Whether the quantity `name` is a held parameter's (sigma2 for sigma).
bool is_held(const held_parameters& held, const std::string& name) {
  return (name == "phi" && held.phi) || (name == "mu" && held.mu) ||
         (name == "sigma2" && held.sigma) || (name == "nu" && held.nu) ||
         (name == "rho" && held.rho);
}

// A held parameter has no spread to compare: every draw of the chain must
// be its value, bit for bit (z 0), else z is infinite.
moment_check held_check(const std::string& name, const std::vector<double>& chain, double value) {
  const bool all_held =
      std::all_of(chain.begin(), chain.end(), [value](double x) { return x == value; });
  return {name + " held", value, value, all_held ? 0.0 : HUGE_VAL};
}

// One iteration of the sampler's own kernel on data simulated from the state:
// the model on y.
void alternate_on_y(const joint_design& d, model_state& state, stream& chain_rng,
                    stream& data_rng) {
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
}

// The same on the returns: the scales and beta are part of the state the data
// are drawn from, and the chain's own draws of them carry over.
void alternate_on_returns(const joint_design& d, model_state& state, returns_parameters& p,
                          stream& chain_rng, stream& data_rng) {
  const model_parameters ar{state.phi, state.mu, state.sigma2};
  lagged_series data{simulate_returns(state.h, ar, *d.returns, p, d.missing, data_rng, d.mean_lags),
                     *d.returns};
  if (d.mean_lags > 0) {
    data = lagged_design(data.r, *d.returns, d.mean_lags);
  }
  const arma::vec& r = data.r;
  const returns_model& model = data.model;
  returns_chain_state chain = make_returns_chain_state(r, model, state.h, d.block_length);
  chain.returns.nu = p.nu;
  chain.returns.beta = p.beta;
  chain.returns.scales = p.scales;
  chain.returns.rho = p.rho;
  refresh_returns_chain_state(r, model, state.h, chain);
  run_returns_iteration(r, model, d.prior, state, chain, chain_rng);
  p.nu = chain.returns.nu;
  p.beta = chain.returns.beta;
  p.scales = chain.returns.scales;
  p.rho = chain.returns.rho;
}

}  // namespace

std::vector<moment_check> run_joint_distribution_check(const joint_design& d) {
  stream chain_rng(d.seed);
  stream data_rng(d.seed ^ 0x9e3779b9u);
  stream prior_rng(d.seed + 0x7f4a7c15u);
  const returns_model no_returns;

  quantity_draws prior = quantities_of(d);
  for (int64_t i = 0; i < d.prior_draws; ++i) {
    const model_parameters p = draw_from_prior(d.prior, prior_rng);
    const arma::vec h =
        d.returns
            ? simulate_path(d.T, p, prior_rng)
            : arma::vec{p.mu + (p.h0_scale ? first_point_sd(p)
                                           : std::sqrt(p.sigma2 / (1 - p.phi * p.phi))) *
                                   draw_normal(prior_rng)};
    const returns_parameters rp =
        draw_returns_prior(d.returns ? *d.returns : no_returns, 0, prior_rng, d.prior.held);
    record(prior, d, p.phi, p.mu, p.sigma2, h, rp.nu, rp.rho, rp.beta);
  }

  // Start from a draw of the prior, so the alternation is stationary from the start.
  const model_parameters start = draw_from_prior(d.prior, chain_rng);
  model_state state{start.phi, start.mu, std::sqrt(start.sigma2), start.sigma2,
                    simulate_path(d.T, start, chain_rng)};
  returns_parameters extra;
  if (d.returns) {
    extra = draw_returns_prior(*d.returns, d.T, chain_rng, d.prior.held);
  }
  quantity_draws chain = quantities_of(d);
  for (int64_t it = 0; it < d.iterations; ++it) {
    if (d.returns) {
      alternate_on_returns(d, state, extra, chain_rng, data_rng);
    } else {
      alternate_on_y(d, state, chain_rng, data_rng);
    }
    record(chain, d, state.phi, state.mu, state.sigma2, state.h, extra.nu, extra.rho, extra.beta);
  }

  std::vector<moment_check> checks;
  for (std::size_t q = 0; q < chain.names.size(); ++q) {
    const std::string& name = chain.names[q];
    if (is_held(d.prior.held, name)) {
      checks.push_back(held_check(name, chain.draws[q], prior.draws[q].front()));
      continue;
    }
    checks.push_back(
        compare(name + " mean", chain.draws[q], prior.draws[q], [](double x) { return x; }));
    checks.push_back(
        compare(name + " E[x^2]", chain.draws[q], prior.draws[q], [](double x) { return x * x; }));
    std::vector<double> sorted = prior.draws[q];
    std::sort(sorted.begin(), sorted.end());
    for (double p : probabilities) {
      const double quantile = sorted[static_cast<std::size_t>(p * (sorted.size() - 1))];
      char label[48];
      std::snprintf(label, sizeof label, " P(x < q_%.1f)", p);
      checks.push_back(compare(name + label, chain.draws[q], prior.draws[q],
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
