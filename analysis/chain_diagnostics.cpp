#include <svmh/chain_diagnostics.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include <armadillo>
#include <boost/math/special_functions/erf.hpp>

#include <svmh/draws_summary.h>

namespace svmh {

namespace {

using chain_set = std::vector<std::vector<double>>;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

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

// The autocovariances at every lag 0..N-1 (divisor N), through the Fourier
// transform of the centred draws padded with zeros to at least 2N, so that
// chains whose autocorrelations stay high for all lags (chains far apart) cost
// N log N instead of N^2.
std::vector<double> autocovariances(const std::vector<double>& x, double mean) {
  const std::size_t n = x.size();
  std::size_t padded = 1;
  while (padded < 2 * n) {
    padded *= 2;
  }
  arma::vec centred(padded, arma::fill::zeros);
  for (std::size_t i = 0; i < n; ++i) {
    centred[i] = x[i] - mean;
  }
  const arma::cx_vec f = arma::fft(centred);
  const arma::vec power = arma::real(f % arma::conj(f));
  const arma::vec sums =
      arma::real(arma::ifft(arma::cx_vec(power, arma::vec(padded, arma::fill::zeros))));
  std::vector<double> acov(n);
  for (std::size_t k = 0; k < n; ++k) {
    acov[k] = sums[k] / static_cast<double>(n);
  }
  return acov;
}

// At least one chain, all of one length.
bool one_length(const chain_set& chains) {
  return !chains.empty() &&
         std::all_of(chains.begin(), chains.end(),
                     [&](const std::vector<double>& c) { return c.size() == chains[0].size(); });
}

// Draws that can be judged: all finite, and not all equal.
bool judgeable(const chain_set& chains) {
  bool varies = false;
  const double first = chains[0][0];
  for (const auto& c : chains) {
    for (double v : c) {
      if (!std::isfinite(v)) {
        return false;
      }
      varies = varies || v != first;
    }
  }
  return varies;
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

// The middle of the sorted draws, or the mean of the middle two.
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

// The larger of two values that must both be judged.
double larger_of_both(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? not_a_number : std::max(a, b);
}

double smaller_of_both(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? not_a_number : std::min(a, b);
}

// The chain means, the mean within-chain variance W (divisor N - 1), the
// variance of the means B/N (divisor M - 1, none for one chain), and
// var+ = (N-1)/N W + B/N.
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
  if (chains.size() > 1) {
    const double grand = mean_of(v.means);
    for (double m : v.means) {
      v.B_over_N += (m - grand) * (m - grand);
    }
    v.B_over_N /= M - 1;
  }
  v.var_plus = (N - 1) / N * v.W + v.B_over_N;
  return v;
}

// tau of S / tau from the autocorrelations rho(t), t >= 1, of chains of n draws.
// Geyer's initial positive sequence: the pairs P_j = rho_2j + rho_2j+1 while they
// are positive (the last lags, resting on a few products each, never enter);
// the initial monotone sequence: each pair at most the one before. The even lag
// of the first pair left out, when positive, ends the sum (it lowers the
// variance of the estimate for antithetic chains).
template <typename Autocorrelation>
double integrated_time(std::size_t n, Autocorrelation rho) {
  std::vector<double> pairs = {1 + rho(1)};
  std::size_t t = 0;
  double even = 1;
  bool last_kept = true;
  while (t + 5 < n && pairs.back() > 0 && last_kept) {
    t += 2;
    even = rho(t);
    const double pair = even + rho(t + 1);
    last_kept = pair >= 0;
    if (last_kept) {
      pairs.push_back(pair);
    }
  }
  // The pairs before lag t; with none past the first to judge by, lag 0 alone.
  double sum = t == 0 ? 1 : 0;
  for (std::size_t j = 0; 2 * j < t; ++j) {
    if (j > 0) {
      pairs[j] = std::min(pairs[j], pairs[j - 1]);
    }
    sum += pairs[j];
  }
  const double last_even = last_kept ? even : std::max(even, 0.0);
  return -1 + 2 * sum + last_even;
}

}  // namespace

double basic_rhat(const chain_set& chains) {
  if (!one_length(chains) || chains.size() < 2 || chains[0].size() < 2 || !judgeable(chains)) {
    return not_a_number;
  }
  const chain_variances v = variances_of(chains);
  if (!(v.W > 0)) {
    return std::numeric_limits<double>::infinity();  // each chain constant, not all alike
  }
  return std::sqrt(v.var_plus / v.W);
}

double basic_ess(const chain_set& chains) {
  if (!one_length(chains) || chains[0].size() < 3 || !judgeable(chains)) {
    return not_a_number;
  }
  const std::size_t n = chains[0].size();
  const double S = static_cast<double>(chains.size() * n);
  const chain_variances v = variances_of(chains);
  std::vector<double> mean_acov(n, 0.0);
  for (std::size_t m = 0; m < chains.size(); ++m) {
    const std::vector<double> acov = autocovariances(chains[m], v.means[m]);
    for (std::size_t t = 0; t < n; ++t) {
      mean_acov[t] += acov[t] / static_cast<double>(chains.size());
    }
  }
  auto rho = [&](std::size_t t) { return 1 - (v.W - mean_acov[t]) / v.var_plus; };
  const double tau = std::max(integrated_time(n, rho), 1 / std::log10(S));
  return S / tau;
}

double ess_mean(const chain_set& chains) {
  if (!one_length(chains)) {
    return not_a_number;
  }
  return basic_ess(split_halves(chains));
}

chain_diagnostics diagnose_chains(const chain_set& chains) {
  chain_diagnostics d;
  if (!one_length(chains) || chains[0].size() < 4 || !judgeable(chains)) {
    return d;
  }
  const chain_set halves = split_halves(chains);
  const std::vector<double> all = all_draws(chains);
  const chain_set folded_halves = split_halves(transformed(chains, folded, median_of(all)));
  d.rhat =
      larger_of_both(basic_rhat(normal_scores(halves)), basic_rhat(normal_scores(folded_halves)));
  d.ess_bulk = basic_ess(normal_scores(halves));
  d.ess_tail = smaller_of_both(
      basic_ess(split_halves(transformed(chains, at_most, quantile_of(all, 0.05)))),
      basic_ess(split_halves(transformed(chains, at_most, quantile_of(all, 0.95)))));
  return d;
}

}  // namespace svmh
