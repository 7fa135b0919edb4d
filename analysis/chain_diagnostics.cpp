#include <svmh/chain_diagnostics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <boost/math/special_functions/erf.hpp>

#include <svmh/draws_summary.h>

namespace svmh {

namespace {

using chain_set = std::vector<std::vector<double>>;

double mean_of(const std::vector<double>& x) {
  return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

// Autocovariance at lag k, divisor N.
double autocovariance(const std::vector<double>& x, double mean, std::size_t k) {
  double s = 0;
  for (std::size_t i = 0; i + k < x.size(); ++i) {
    s += (x[i] - mean) * (x[i + k] - mean);
  }
  return s / static_cast<double>(x.size());
}

// Each chain's first and last floor(N/2) draws (the middle one of an odd N is dropped).
chain_set split_halves(const chain_set& chains) {
  chain_set halves;
  for (const auto& c : chains) {
    const std::size_t half = c.size() / 2;
    halves.emplace_back(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(half));
    halves.emplace_back(c.end() - static_cast<std::ptrdiff_t>(half), c.end());
  }
  return halves;
}

// The normal score of each draw's rank among all draws, ties given their mean
// rank: Phi^-1((r - 3/8) / (S + 1/4)).
chain_set normal_scores(const chain_set& chains) {
  std::vector<std::pair<double, std::size_t>> all;
  for (const auto& c : chains) {
    for (double v : c) {
      all.emplace_back(v, all.size());
    }
  }
  std::sort(all.begin(), all.end());
  const double S = static_cast<double>(all.size());
  std::vector<double> score(all.size());
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].first == all[i].first) {
      ++j;
    }
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    const double p = (rank - 0.375) / (S + 0.25);
    const double z = -std::sqrt(2.0) * boost::math::erfc_inv(2 * p);
    for (std::size_t m = i; m < j; ++m) {
      score[all[m].second] = z;
    }
    i = j;
  }
  chain_set out;
  std::size_t at = 0;
  for (const auto& c : chains) {
    out.emplace_back(score.begin() + static_cast<std::ptrdiff_t>(at),
                     score.begin() + static_cast<std::ptrdiff_t>(at + c.size()));
    at += c.size();
  }
  return out;
}

std::vector<double> all_draws(const chain_set& chains) {
  std::vector<double> all;
  for (const auto& c : chains) {
    all.insert(all.end(), c.begin(), c.end());
  }
  return all;
}

double median_of(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  const std::size_t n = x.size();
  return n % 2 == 1 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
}

// The summary's quantile of the draws.
double quantile_of(std::vector<double> x, double p) {
  std::sort(x.begin(), x.end());
  return quantile_of_sorted(x, p);
}

chain_set transformed(const chain_set& chains, double (*f)(double, double), double a) {
  chain_set out = chains;
  for (auto& c : out) {
    for (double& v : c) {
      v = f(v, a);
    }
  }
  return out;
}

double folded(double v, double median) {
  return std::fabs(v - median);
}

double at_most(double v, double q) {
  return v <= q ? 1.0 : 0.0;
}

bool usable(const chain_set& chains) {
  if (chains.size() < 2 || chains[0].size() < 4) {
    return false;
  }
  return std::all_of(chains.begin(), chains.end(),
                     [&](const std::vector<double>& c) { return c.size() == chains[0].size(); });
}

// The chain means, the mean within-chain variance W, the variance of the
// means B/N, and var+ = (N-1)/N W + B/N.
struct chain_variances {
  std::vector<double> means;
  double W = 0, B_over_N = 0, var_plus = 0;
};

chain_variances variances_of(const chain_set& chains) {
  const double M = static_cast<double>(chains.size());
  const double N = static_cast<double>(chains[0].size());
  chain_variances v;
  for (const auto& c : chains) {
    const double m = mean_of(c);
    v.means.push_back(m);
    v.W += autocovariance(c, m, 0) * N / (N - 1);
  }
  v.W /= M;
  const double grand = mean_of(v.means);
  for (double m : v.means) {
    v.B_over_N += (m - grand) * (m - grand);
  }
  v.B_over_N /= M - 1;
  v.var_plus = (N - 1) / N * v.W + v.B_over_N;
  return v;
}

}  // namespace

double basic_rhat(const chain_set& chains) {
  const chain_variances v = variances_of(chains);
  if (!(v.W > 0)) {
    // Constant chains: the same constant everywhere agrees, different ones do not.
    return v.B_over_N > 0 ? std::numeric_limits<double>::infinity() : 1.0;
  }
  return std::sqrt(v.var_plus / v.W);
}

double basic_ess(const chain_set& chains) {
  const std::size_t n = chains[0].size();
  const double M = static_cast<double>(chains.size());
  const double S = M * static_cast<double>(n);
  const chain_variances v = variances_of(chains);
  const std::vector<double>& means = v.means;
  const double W = v.W;
  const double var_plus = v.var_plus;
  if (!(var_plus > 0)) {
    return S;
  }
  auto rho = [&](std::size_t t) {
    double mean_acov = 0;
    for (std::size_t m = 0; m < chains.size(); ++m) {
      mean_acov += autocovariance(chains[m], means[m], t);
    }
    mean_acov /= M;
    return 1 - (W - mean_acov) / var_plus;
  };
  double sum = 0;
  double previous = std::numeric_limits<double>::infinity();
  for (std::size_t t = 0; t + 1 < n; t += 2) {
    double pair = rho(t) + rho(t + 1);
    if (!(pair > 0)) {
      break;
    }
    pair = std::min(pair, previous);
    sum += pair;
    previous = pair;
  }
  const double tau = std::max(2 * sum - 1, 1 / std::log10(S));
  return S / tau;
}

chain_diagnostics diagnose_chains(const chain_set& chains) {
  if (!usable(chains)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  const chain_set halves = split_halves(chains);
  const chain_set scores = normal_scores(halves);
  const std::vector<double> all = all_draws(halves);
  const chain_set folded_scores = normal_scores(transformed(halves, folded, median_of(all)));
  chain_diagnostics d;
  d.rhat = std::max(basic_rhat(scores), basic_rhat(folded_scores));
  d.ess_bulk = basic_ess(scores);
  d.ess_tail = std::min(basic_ess(transformed(halves, at_most, quantile_of(all, 0.05))),
                        basic_ess(transformed(halves, at_most, quantile_of(all, 0.95))));
  return d;
}

}  // namespace svmh
