// The statistics of each stored draw: what the kernels' Metropolis-Hastings
// steps accepted, checked against how the chain itself moved, and their
// averages over the thinning interval.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/returns_model.h>
#include <svmh/sample_stats.h>
#include "test_support.h"

using namespace svmh;

namespace {

// A kernel and model of the chain.
struct stats_case {
  const char* name;
  chain_kernel kernel;
  bool on_returns;
  bool leverage;
  bool t_errors;
  std::vector<std::string> recorded;
};

const std::vector<stats_case> cases = {
    {"single", chain_kernel::single, false, false, false, {"path_accept_share", "phi_accept"}},
    {"block",
     chain_kernel::block,
     false,
     false,
     false,
     {"path_accept_share", "phi_accept", "interweave_accept"}},
    {"t errors",
     chain_kernel::block,
     true,
     false,
     true,
     {"path_accept_share", "phi_accept", "interweave_accept", "nu_accept"}},
    {"leverage, t errors",
     chain_kernel::block,
     true,
     true,
     true,
     {"path_accept_share", "phi_sigma_rho_accept", "interweave_accept", "nu_accept",
      "scale_accept_share"}},
};

// Returns with two missing days and a zero one, so that every branch of the
// steps is met.
arma::vec returns_series(int32_t T) {
  arma::vec r(static_cast<arma::uword>(T));
  uint32_t state = 5;
  for (int32_t t = 0; t < T; ++t) {
    state = state * 1664525u + 1013904223u;
    const double u = (static_cast<double>(state) + 0.5) / 4294967296.0;
    r(t) = (u - 0.5) * 3.4 * (1.0 + 0.5 * std::sin(t / 40.0));
  }
  r(10) = r(11) = std::numeric_limits<double>::quiet_NaN();
  r(30) = 0;
  return r;
}

struct case_run {
  chains_outcome out;
  arma::vec series;
  returns_model model;
};

case_run run_case(const stats_case& c, const run_controls& controls) {
  case_run run;
  run.model.errors = c.t_errors ? return_errors::student_t : return_errors::normal;
  run.model.leverage = c.leverage;
  run.series = c.on_returns ? returns_series(90) : lcg_series(120, 9);
  chain_outputs_plan plan;
  plan.seeds = {controls.seed};
  plan.hold_paths = true;
  run.out = run_chains_with_outputs(run.series, typical_settings(), controls, c.kernel, plan, {},
                                    {}, c.on_returns ? &run.model : nullptr);
  return run;
}

// The column of the named statistic in the run's stats.
arma::vec stat_of(const chains_outcome& out, const std::string& name) {
  for (std::size_t j = 0; j < out.sample_stats.size(); ++j) {
    if (name == sample_stat_name(out.sample_stats[j])) {
      return out.chains[0].stats.col(j);
    }
  }
  ADD_FAILURE() << "no statistic " << name;
  return arma::vec(out.chains[0].stats.n_rows, arma::fill::zeros);
}

bool moved(const arma::mat& m, arma::uword r) {
  return arma::any(m.row(r) != m.row(r - 1));
}

// With n_thin = 1 each draw's acceptance is its iteration's, so it says
// whether the step moved the chain: a parameter changes between draws
// exactly when a step that moves it accepted, and the path of the single
// kernel changes at as many points as its sweep accepted.
TEST(SampleStats, AcceptancesAreWhatMovedTheChain) {
  const run_controls controls = {300, 0, 1, 3};
  for (const stats_case& c : cases) {
    SCOPED_TRACE(c.name);
    const case_run run = run_case(c, controls);
    ASSERT_FALSE(run.out.failure);
    std::vector<std::string> names;
    for (const int s : run.out.sample_stats) {
      names.emplace_back(sample_stat_name(s));
    }
    EXPECT_EQ(names, c.recorded);
    const chain_draws& chain = run.out.chains[0];
    ASSERT_EQ(chain.stats.n_rows, 300u);
    EXPECT_TRUE(arma::all(arma::vectorise(chain.stats) >= 0 && arma::vectorise(chain.stats) <= 1));
    const arma::vec path = stat_of(run.out, "path_accept_share");
    const arma::vec interweave = c.kernel == chain_kernel::block
                                     ? stat_of(run.out, "interweave_accept")
                                     : arma::vec(300, arma::fill::zeros);
    const arma::vec phi_steps =
        c.leverage ? stat_of(run.out, "phi_sigma_rho_accept") : stat_of(run.out, "phi_accept");
    const arma::mat phi = chain.params.col(0);
    for (arma::uword r = 1; r < 300; ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(moved(phi, r), phi_steps(r) == 1 || interweave(r) == 1);
      EXPECT_EQ(moved(chain.paths, r), path(r) > 0 || interweave(r) == 1);
      if (c.kernel == chain_kernel::single) {
        const double points = arma::accu(chain.paths.row(r) != chain.paths.row(r - 1));
        EXPECT_EQ(path(r), points / 120);
      }
      if (c.t_errors) {
        const arma::mat nu = chain.params.col(3);
        EXPECT_EQ(moved(nu, r), stat_of(run.out, "nu_accept")(r) == 1);
      }
    }
    // Every step accepted at times and refused at times, so the checks above
    // met both outcomes.
    for (arma::uword j = 0; j < chain.stats.n_cols; ++j) {
      EXPECT_GT(arma::mean(chain.stats.col(j)), 0) << names[j];
      EXPECT_LT(arma::min(chain.stats.col(j)), 1) << names[j];
    }
    if (c.leverage) {
      const double scales = arma::mean(stat_of(run.out, "scale_accept_share"));
      EXPECT_GT(scales, 0.5);  // the scales' proposals are near their law
      EXPECT_LT(scales, 1);
    }
  }
}

// A stored draw's statistics are the means over the n_thin iterations that
// end at it, from the burn-in's end on; recording them moves no draw, so the
// thinned chain is every n_thin-th draw of the unthinned one, and both are
// the draws of the run entries that keep no statistics.
TEST(SampleStats, AStoredDrawAveragesItsThinningInterval) {
  const int32_t n_burn = 7, n_thin = 5;
  for (const stats_case& c : cases) {
    SCOPED_TRACE(c.name);
    const case_run every = run_case(c, {47, 0, 1, 11});
    const case_run thinned = run_case(c, {47, n_burn, n_thin, 11});
    const arma::mat& all = every.out.chains[0].stats;
    const arma::mat& kept = thinned.out.chains[0].stats;
    ASSERT_EQ(kept.n_rows, 8u);
    for (arma::uword r = 0; r < kept.n_rows; ++r) {
      const arma::uword last = n_burn + (r + 1) * n_thin - 1;
      EXPECT_TRUE(
          same_bits(thinned.out.chains[0].params.row(r), every.out.chains[0].params.row(last)));
      for (arma::uword j = 0; j < kept.n_cols; ++j) {
        double sum = 0;
        for (arma::uword i = last + 1 - n_thin; i <= last; ++i) {
          sum += all(i, j);
        }
        EXPECT_EQ(kept(r, j), sum / n_thin) << "draw " << r << " stat " << j;
      }
    }
    const sampler_settings settings = typical_settings();
    const sampler_result alone =
        c.on_returns ? run_returns_sampler(thinned.series, thinned.model, settings,
                                           {47, n_burn, n_thin, 11}, text_sink{})
                     : run_sampler(thinned.series, settings, {47, n_burn, n_thin, 11}, text_sink{},
                                   {}, c.kernel);
    EXPECT_TRUE(same_bits(alone.param_draws, thinned.out.chains[0].params));
    EXPECT_TRUE(same_bits(alone.path_draws, thinned.out.chains[0].paths));
  }
}

}  // namespace
