#include <svmh/draws_summary.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace svmh {

namespace {

double autocovariance(const std::vector<double>& d, std::size_t k) {
  double s = 0;
  for (std::size_t i = 0; i + k < d.size(); ++i) {
    s += d[i] * d[i + k];
  }
  return s / static_cast<double>(d.size());
}

}  // namespace

double quantile_of_sorted(const std::vector<double>& sorted, double p) {
  const double at = (static_cast<double>(sorted.size()) - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (at - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

double effective_sample_size(const std::vector<double>& x) {
  const std::size_t n = x.size();
  if (n < 4) {
    return static_cast<double>(n);
  }
  double mean = 0;
  for (double v : x) {
    mean += v;
  }
  mean /= static_cast<double>(n);
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = x[i] - mean;
  }
  const double g0 = autocovariance(d, 0);
  if (!(g0 > 0)) {
    return static_cast<double>(n);
  }
  double total = 0;
  double previous = std::numeric_limits<double>::infinity();
  for (std::size_t m = 0; 2 * m + 1 < n; ++m) {
    double pair = autocovariance(d, 2 * m) + autocovariance(d, 2 * m + 1);
    if (!(pair > 0)) {
      break;
    }
    pair = std::min(pair, previous);
    total += pair;
    previous = pair;
  }
  return static_cast<double>(n) * g0 / (2 * total - g0);
}

summary_row summarize(const std::string& name, const std::vector<double>& x) {
  summary_row r{name, 0, 0, 0, 0, 0, 0, 0};
  if (x.empty()) {
    return r;
  }
  const double n = static_cast<double>(x.size());
  for (double v : x) {
    r.mean += v;
  }
  r.mean /= n;
  double ss = 0;
  for (double v : x) {
    ss += (v - r.mean) * (v - r.mean);
  }
  r.sd = x.size() > 1 ? std::sqrt(ss / (n - 1)) : 0;
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  r.q05 = quantile_of_sorted(sorted, 0.05);
  r.q50 = quantile_of_sorted(sorted, 0.5);
  r.q95 = quantile_of_sorted(sorted, 0.95);
  r.ess = effective_sample_size(x);
  r.mcse = r.sd / std::sqrt(r.ess);
  return r;
}

summary_row summarize(const std::string& name, const std::vector<std::vector<double>>& chains) {
  if (chains.size() == 1) {
    return summarize(name, chains[0]);
  }
  std::vector<double> all;
  double ess = 0;
  for (const auto& c : chains) {
    all.insert(all.end(), c.begin(), c.end());
    ess += effective_sample_size(c);
  }
  summary_row r = summarize(name, all);
  r.ess = ess;
  r.mcse = r.sd / std::sqrt(r.ess);
  r.chains = chains.size();
  r.diagnostics = diagnose_chains(chains);
  return r;
}

std::vector<arma::uword> summary_times(arma::uword T) {
  if (T == 0) {
    return {};
  }
  std::vector<arma::uword> times = {0, (T - 1) / 2, T - 1};
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

std::vector<summary_row> summarize_chain_draws(const std::vector<arma::mat>& param_draws,
                                               const std::vector<arma::mat>& path_columns,
                                               const std::vector<arma::uword>& times) {
  std::vector<summary_row> rows;
  const char* names[3] = {"phi", "mu", "sigma"};
  for (arma::uword c = 0; c < 3; ++c) {
    std::vector<std::vector<double>> chains;
    for (const arma::mat& p : param_draws) {
      chains.push_back(arma::conv_to<std::vector<double>>::from(p.col(c)));
    }
    rows.push_back(summarize(names[c], chains));
  }
  for (std::size_t j = 0; j < times.size(); ++j) {
    std::vector<std::vector<double>> chains;
    for (const arma::mat& columns : path_columns) {
      std::vector<double> vol(columns.n_rows);
      for (arma::uword r = 0; r < columns.n_rows; ++r) {
        vol[r] = std::exp(columns(r, j) / 2);
      }
      chains.push_back(vol);
    }
    rows.push_back(summarize("vol(" + std::to_string(times[j] + 1) + ")", chains));
  }
  return rows;
}

std::vector<summary_row> summarize_draws(const arma::mat& param_draws,
                                         const arma::mat& path_columns,
                                         const std::vector<arma::uword>& times) {
  return summarize_chain_draws({param_draws}, {path_columns}, times);
}

std::vector<summary_row> summarize_draws(const arma::mat& param_draws,
                                         const arma::mat* path_draws) {
  if (path_draws == nullptr) {
    return summarize_draws(param_draws, arma::mat(param_draws.n_rows, 0), {});
  }
  const std::vector<arma::uword> times = summary_times(path_draws->n_cols);
  arma::mat columns(path_draws->n_rows, times.size());
  for (std::size_t j = 0; j < times.size(); ++j) {
    columns.col(j) = path_draws->col(times[j]);
  }
  return summarize_draws(param_draws, columns, times);
}

std::string summary_table(const std::vector<summary_row>& rows) {
  const bool several =
      std::any_of(rows.begin(), rows.end(), [](const summary_row& r) { return r.chains > 1; });
  char line[256];
  std::snprintf(line, sizeof line, "%-12s %10s %10s %10s %10s %10s %8s %10s", "quantity", "mean",
                "sd", "5%", "50%", "95%", "ess", "mcse");
  std::string out = line;
  if (several) {
    std::snprintf(line, sizeof line, " %8s %8s %8s", "rhat", "ess_bulk", "ess_tail");
    out += line;
  }
  out += "\n";
  std::string low, high;
  for (const summary_row& r : rows) {
    std::snprintf(line, sizeof line, "%-12s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g",
                  r.name.c_str(), r.mean, r.sd, r.q05, r.q50, r.q95, r.ess, r.mcse);
    out += line;
    if (several) {
      std::snprintf(line, sizeof line, " %8.4f %8.0f %8.0f", r.diagnostics.rhat,
                    r.diagnostics.ess_bulk, r.diagnostics.ess_tail);
      out += line;
    }
    out += "\n";
    if (r.ess < 100) {
      low += (low.empty() ? "" : ", ") + r.name;
    }
    // NaN (chains too short to judge) warns too.
    if (r.chains > 1 && !(r.diagnostics.rhat <= rhat_warning_level)) {
      high += (high.empty() ? "" : ", ") + r.name;
    }
  }
  if (!low.empty()) {
    out += "warning: effective sample size below 100 for " + low + ": run longer or thin less\n";
  }
  if (!high.empty()) {
    out += "warning: R-hat above 1.01 for " + high +
           ": the chains disagree; run longer, or start them nearer the data\n";
  }
  return out;
}

}  // namespace svmh
