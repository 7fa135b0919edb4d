/*
 * Reduces posterior draws to one row of statistics a quantity and prints the rows as a table with
 * convergence warnings. The summarize_draws overloads wrap a single run as a list of one chain and
 * pass it to summarize_chain_draws, which gathers each quantity's draws chain by chain for
 * summarize. There the mean, sd and quantiles come from all chains pooled, while the effective
 * sample size and the diagnostics see the chains apart. summary_table then joins the printed rows
 * with the texts of warnings_of, which leaves out parameters held fixed.
 */
#include <svmh/draws_summary.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <svmh/shared_constants.h>

namespace svmh {

namespace {

// The statistics of all draws together: mean, sd and quantiles.
summary_row pooled_statistics(const std::string& name, const std::vector<double>& x) {
  summary_row r;
  r.name = name;
  // Without draws the row carries its name alone; going on would divide by zero and ask for
  // quantiles of nothing.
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
  // The divisor n - 1 would be 0 for a single draw, whose sd is set to 0 instead. Draws 1, 2, 3
  // have ss = 2 and so sd = 1.
  r.sd = x.size() > 1 ? std::sqrt(ss / (n - 1)) : 0;
  std::vector<double> sorted = x;
  sort_values(sorted);
  r.q05 = quantile_of_sorted(sorted, 0.05);
  r.q50 = quantile_of_sorted(sorted, 0.5);
  r.q95 = quantile_of_sorted(sorted, 0.95);
  return r;
}

}  // namespace

// The same estimate that summarize stores as ess, for one chain.
double effective_sample_size(const std::vector<double>& x) {
  return ess_mean({x});
}

summary_row summarize(const std::string& name, const std::vector<double>& x) {
  // The type is spelled out because a bare {x} can also be read as a vector<double>, which would
  // lead back to this overload.
  return summarize(name, std::vector<std::vector<double>>{x});
}

// Chains may differ in length: pooling appends them one after another, so a longer chain weighs
// more in the mean and quantiles.
summary_row summarize(const std::string& name, const std::vector<std::vector<double>>& chains) {
  std::vector<double> all;
  for (const auto& c : chains) {
    all.insert(all.end(), c.begin(), c.end());
  }
  summary_row r = pooled_statistics(name, all);
  if (all.empty()) {
    return r;
  }
  r.ess = ess_mean(chains);
  // The standard error of the mean with the effective number of draws in place of their count: sd
  // 2 with an ess of 400 gives 0.1.
  r.mcse = r.sd / std::sqrt(r.ess);
  r.chains = chains.size();
  // Comparing chains takes at least two. With one, the diagnostics keep their initial values, and
  // warnings_of skips them by looking at r.chains.
  if (chains.size() > 1) {
    r.diagnostics = diagnose_chains(chains);
  }
  return r;
}

std::vector<arma::uword> summary_times(arma::uword T) {
  // T is unsigned, so T - 1 would wrap around for an empty path.
  if (T == 0) {
    return {};
  }
  // First, middle and last day, counted from 0: T = 5 gives 0, 2, 4. T = 2 gives 0, 0, 1, and
  // dropping the repeat leaves 0, 1; the times ascend, so repeats are neighbours, as unique needs.
  std::vector<arma::uword> times = {0, (T - 1) / 2, T - 1};
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

// Both lists hold one matrix a chain, with a draw in each row. Column c of a parameter matrix
// belongs to names[c], and column j of a path matrix holds h on day times[j], not on day j.
std::vector<summary_row> summarize_chain_draws(const std::vector<arma::mat>& param_draws,
                                               const std::vector<arma::mat>& path_columns,
                                               const std::vector<arma::uword>& times,
                                               const std::vector<std::string>& names) {
  std::vector<summary_row> rows;
  for (arma::uword c = 0; c < names.size(); ++c) {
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
        // The change from h to volatility is made draw by draw, before summarising, since the mean
        // of exp(h / 2) is not exp of half the mean.
        vol[r] = std::exp(columns(r, j) / 2);
      }
      chains.push_back(vol);
    }
    // Days are labelled from 1, like the h_1, h_2, ... of the path header: index 0 shows as
    // vol(1).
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
    // A model run without stored paths: a matrix of no columns and an empty list of times add no
    // volatility rows.
    return summarize_draws(param_draws, arma::mat(param_draws.n_rows, 0), {});
  }
  const std::vector<arma::uword> times = summary_times(path_draws->n_cols);
  arma::mat columns(path_draws->n_rows, times.size());
  // Copies just the summarised days, at most three columns, out of the full paths.
  for (std::size_t j = 0; j < times.size(); ++j) {
    columns.col(j) = path_draws->col(times[j]);
  }
  return summarize_draws(param_draws, columns, times);
}

namespace {

// "a, b, c": the names of the rows that `warns` picks.
template <typename Warns>
std::string names_of(const std::vector<summary_row>& rows, Warns warns) {
  std::string names;
  for (const summary_row& r : rows) {
    if (warns(r)) {
      names += (names.empty() ? "" : ", ") + r.name;
    }
  }
  return names;
}

// Reads the same constant that warnings_of tests against, so the level in the message cannot drift
// from the one applied.
std::string level_text(const char* constant) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", shared_constant_value(constant));
  return text;
}

}  // namespace

summary_warnings warnings_of(const std::vector<summary_row>& rows,
                             const std::vector<std::string>& held) {
  const double ess_level = shared_constant_value("ess_warning");
  const double rhat_level = shared_constant_value("rhat_warning");
  // A held parameter's draws are all alike, which would set off the warnings on every run. The
  // match is by exact name, so `held` must spell its names as the rows do.
  const auto is_held = [&](const summary_row& r) {
    return std::find(held.begin(), held.end(), r.name) != held.end();
  };
  // NaN (draws too few or all alike to judge) warns too.
  const std::string low =
      names_of(rows, [&](const summary_row& r) { return !is_held(r) && !(r.ess >= ess_level); });
  const std::string high = names_of(rows, [&](const summary_row& r) {
    return !is_held(r) && r.chains > 1 && !(r.diagnostics.rhat <= rhat_level);
  });
  // A text left empty means no warning; summary_table relies on this.
  summary_warnings w;
  if (!low.empty()) {
    w.low_ess = "effective sample size below " + level_text("ess_warning") + " for " + low +
                ": run longer or thin less";
  }
  if (!high.empty()) {
    w.high_rhat = "R-hat above " + level_text("rhat_warning") + " for " + high +
                  ": the chains disagree; run longer, or start them nearer the data";
  }
  return w;
}

// Names the parameters that have a fixed value, for warnings_of to pass over. Pointers to the
// optionals avoid copying them and stay valid while `held` does.
std::vector<std::string> held_parameter_names(const held_parameters& held) {
  std::vector<std::string> names;
  const std::pair<const char*, const std::optional<double>*> parameters[] = {{"phi", &held.phi},
                                                                             {"mu", &held.mu},
                                                                             {"sigma", &held.sigma},
                                                                             {"nu", &held.nu},
                                                                             {"rho", &held.rho}};
  for (const auto& [name, value] : parameters) {
    if (value->has_value()) {
      names.push_back(name);
    }
  }
  return names;
}

std::string summary_rows_text(const std::vector<summary_row>& rows) {
  // One row with several chains gives the whole table the three extra columns, so that all lines
  // keep the same shape.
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
  for (const summary_row& r : rows) {
    // The widths repeat those of the header above and must change with them. A name longer than 12
    // characters is not cut to its column but pushes the rest of its line to the right.
    std::snprintf(line, sizeof line, "%-12s %10.4g %10.4g %10.4g %10.4g %10.4g %8.0f %10.2g",
                  r.name.c_str(), r.mean, r.sd, r.q05, r.q50, r.q95, r.ess, r.mcse);
    out += line;
    if (several) {
      std::snprintf(line, sizeof line, " %8.4f %8.0f %8.0f", r.diagnostics.rhat,
                    r.diagnostics.ess_bulk, r.diagnostics.ess_tail);
      out += line;
    }
    out += "\n";
  }
  return out;
}

std::string summary_table(const std::vector<summary_row>& rows,
                          const std::vector<std::string>& held) {
  const summary_warnings w = warnings_of(rows, held);
  std::string out = summary_rows_text(rows);
  for (const std::string& warning : {w.low_ess, w.high_rhat}) {
    if (!warning.empty()) {
      out += "warning: " + warning + "\n";
    }
  }
  return out;
}

}  // namespace svmh
