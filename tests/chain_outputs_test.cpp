// Several chains with their outputs: the seeds, the names of the chains'
// files, what each chain keeps of its draws (against the run alone with its
// seed), the memory that needs, a failed write, a stop, and the chains joined.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include <svmh/chain_outputs.h>
#include <svmh/draws_csv.h>
#include <svmh/memory_check.h>
#include "file_support.h"
#include "test_support.h"

using namespace svmh;

namespace {

constexpr int32_t int32_max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32_min = std::numeric_limits<int32_t>::min();

TEST(ChainOutputs, ChainIRunsWithSeedPlusIMinusOneInsideThe32BitRange) {
  struct row {
    int32_t seed;
    int chains;
    std::vector<int32_t> seeds;  // empty with `fits` false: refused
    bool fits;
  };
  const row rows[] = {
      {1, 1, {1}, true},
      {7, 3, {7, 8, 9}, true},
      {-2, 4, {-2, -1, 0, 1}, true},
      {int32_min, 2, {int32_min, int32_min + 1}, true},
      {int32_max - 2, 3, {int32_max - 2, int32_max - 1, int32_max}, true},
      {int32_max, 1, {int32_max}, true},
      {5, 0, {}, true},
      {int32_max - 1, 3, {}, false},
      {int32_max, 2, {}, false},
      {1, -1, {}, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(chain_seeds_fit(r.seed, r.chains), r.fits) << r.seed << " x " << r.chains;
    if (r.fits) {
      EXPECT_EQ(chain_seeds(r.seed, r.chains), r.seeds) << r.seed << " x " << r.chains;
    } else {
      EXPECT_THROW((void)chain_seeds(r.seed, r.chains), std::invalid_argument) << r.seed;
    }
  }
  try {
    (void)chain_seeds(int32_max, 2);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "seed 2147483647 with 2 chains gives seeds above the 32-bit range");
  }
}

// A run's threads shared among its chains' path steps: what is left to each,
// never none, whatever the counts.
TEST(ChainOutputs, EachChainsPathStepGetsItsShareOfTheRunsThreads) {
  const struct {
    int32_t threads, chains, each;
  } cases[] = {{1, 1, 1}, {8, 1, 8},  {8, 2, 4},       {8, 3, 2}, {7, 4, 1},
               {2, 4, 1}, {1, 64, 1}, {1024, 1, 1024}, {0, 1, 1}, {4, 0, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(path_threads_of_chains(c.threads, c.chains), c.each)
        << c.threads << " / " << c.chains;
  }
}

TEST(ChainOutputs, EachChainsFileOfPathsIsTaggedBeforeTheLastDotOfItsName) {
  const std::pair<std::string, std::string> names[] = {
      {"h.csv", "h.chain2.csv"},
      {"h", "h.chain2"},
      {"out/h.bin", "out/h.chain2.bin"},
      {"run.d/h", "run.d/h.chain2"},  // a dot in a folder's name is not the file's
      {"run.d/h.csv", "run.d/h.chain2.csv"},
      {"a.b.csv", "a.b.chain2.csv"},
      {".hidden", ".hidden.chain2"},
      {"dir/.hidden", "dir/.hidden.chain2"},
      {"/tmp/x.y/z.csv", "/tmp/x.y/z.chain2.csv"},
  };
  for (const auto& [path, second] : names) {
    EXPECT_EQ(chain_paths_name(path, 2), second) << path;
  }
  EXPECT_EQ(chain_paths_name("h.csv", 12), "h.chain12.csv");
  EXPECT_EQ(chain_paths_names("h.csv", 1), std::vector<std::string>{"h.csv"});
  EXPECT_EQ(chain_paths_names("h.csv", 3),
            (std::vector<std::string>{"h.chain1.csv", "h.chain2.csv", "h.chain3.csv"}));
  EXPECT_TRUE(chain_paths_names("", 3).empty());
}

// The chains of a plan that keeps everything, each against the run alone
// with its seed: an odd number of stored draws (35), three chains on two
// threads, the paths held, stacked (by rows with the CSV files, by columns
// with the binary ones) and streamed in either format.
TEST(ChainOutputsThreads, EachChainKeepsWhatTheRunAloneWithItsSeedStores) {
  const arma::vec y = lcg_series(31, 4);
  const arma::uword T = y.n_elem;
  const run_controls controls = {125, 20, 3, 0};  // n_keep = 105 / 3 = 35
  const arma::uword rows = 35;
  ASSERT_EQ(compute_n_keep(controls), 35);
  for (const draws_format format : {draws_format::csv, draws_format::binary}) {
    chain_outputs_plan plan;
    plan.seeds = chain_seeds(40, 3);
    plan.threads = 2;
    plan.hold_paths = true;
    std::vector<double> stacked(3 * rows * T, -1.0);
    plan.stacked_paths = stacked.data();
    plan.stacked_by_column = format == draws_format::binary;
    scratch_file files[3];
    for (const scratch_file& f : files) {
      plan.path_files.push_back({f.fd, f.path});
    }
    plan.path_format = format;
    plan.columns = {0, 15, T - 1};
    plan.horizon = 2;
    plan.track_frozen = true;
    std::size_t done = 0, total = 0;
    chains_outcome run =
        run_chains_with_outputs(y, typical_settings(), controls, chain_kernel::single, plan,
                                [&](std::size_t d, std::size_t t, double) { done = d, total = t; });
    ASSERT_FALSE(run.failure);
    EXPECT_FALSE(run.stopped);
    ASSERT_EQ(run.chains.size(), 3u);
    EXPECT_EQ(done, 3u * static_cast<std::size_t>(controls.n_iter));  // every chain's
    EXPECT_EQ(total, done);
    for (std::size_t i = 0; i < 3; ++i) {
      chain_draws& c = run.chains[i];
      run_controls alone = controls;
      alone.seed = 40 + static_cast<int32_t>(i);
      const sampler_result r = run_sampler(y, typical_settings(), alone, {});
      EXPECT_EQ(c.seed, alone.seed);
      EXPECT_TRUE(same_bits(c.params, r.param_draws)) << i;
      EXPECT_TRUE(same_bits(c.paths, r.path_draws)) << i;
      if (plan.stacked_by_column) {  // the host's array of 3 * rows rows, a column a time
        const arma::mat all(stacked.data(), 3 * rows, T);
        EXPECT_TRUE(same_bits(all.rows(i * rows, (i + 1) * rows - 1), r.path_draws)) << i;
      } else {
        const arma::mat block(&stacked[i * rows * T], T, rows);  // row-major: a column a draw
        EXPECT_TRUE(same_bits(block.t(), r.path_draws)) << i;
      }
      EXPECT_TRUE(same_bits(c.columns, r.path_draws.cols(arma::uvec{0, 15, T - 1}))) << i;
      EXPECT_TRUE(same_bits(c.last_h, r.path_draws.col(T - 1))) << i;
      EXPECT_EQ(frozen_points(c.frozen), frozen_points(r.path_draws)) << i;
      ASSERT_EQ(finish_path_stream(c.streamed), 0);
      files[i].close();
      scratch_file whole;
      ASSERT_EQ(write_draws(whole.fd, format, path_header(T), r.path_draws), 0);
      whole.close();
      EXPECT_TRUE(contents_of(files[i].path) == contents_of(whole.path)) << i;
    }
  }
}

// The paths of every N-th stored draw (rows 0, N, 2N, ...), or their last
// day alone, held, stacked both ways and streamed, against the run that
// stores every path; the parameters, h_T and h_1 are every draw's.
TEST(ChainOutputsThreads, ThinnedPathsAreTheFullRunsRowsZeroNTwoN) {
  const arma::vec y = lcg_series(31, 4);
  const arma::uword T = y.n_elem;
  const run_controls controls = {125, 20, 3, 0};  // n_keep = 35
  const arma::uword n_keep = 35;
  std::vector<sampler_result> alone;
  for (int32_t seed : {40, 41}) {
    run_controls c = controls;
    c.seed = seed;
    alone.push_back(run_sampler(y, typical_settings(), c, {}));
  }
  const struct {
    arma::uword thin;
    bool last_day_only;
    arma::uword rows;
  } cases[] = {{1, false, 35}, {2, false, 18}, {3, false, 12}, {7, false, 5},
               {34, false, 2}, {35, false, 1}, {36, false, 1}, {1, true, 35}};
  for (const auto& k : cases) {
    EXPECT_EQ(kept_path_rows(n_keep, k.thin), k.rows) << k.thin;
    const arma::uword cols = kept_path_columns(T, k.last_day_only);
    for (const bool by_column : {false, true}) {
      chain_outputs_plan plan;
      plan.seeds = chain_seeds(40, 2);
      plan.threads = 2;
      plan.hold_paths = true;
      plan.path_thin = k.thin;
      plan.last_day_only = k.last_day_only;
      plan.keep_last_h = true;
      plan.keep_h0 = true;
      std::vector<double> stacked(2 * k.rows * cols, -1.0);
      plan.stacked_paths = stacked.data();
      plan.stacked_by_column = by_column;
      scratch_file files[2];
      for (const scratch_file& f : files) {
        plan.path_files.push_back({f.fd, f.path});
      }
      chains_outcome run =
          run_chains_with_outputs(y, typical_settings(), controls, chain_kernel::single, plan, {});
      ASSERT_FALSE(run.failure);
      for (std::size_t i = 0; i < 2; ++i) {
        const arma::mat& full = alone[i].path_draws;
        const arma::uvec rows = arma::regspace<arma::uvec>(0, k.thin, n_keep - 1);
        const arma::mat want = k.last_day_only ? arma::mat(full.col(T - 1)) : full.rows(rows);
        chain_draws& c = run.chains[i];
        const std::string at = std::to_string(k.thin) + (by_column ? " by column" : " by row");
        EXPECT_TRUE(same_bits(c.params, alone[i].param_draws)) << at;
        EXPECT_TRUE(same_bits(c.paths, want)) << at;
        EXPECT_TRUE(same_bits(c.last_h, full.col(T - 1))) << at;
        EXPECT_TRUE(same_bits(c.h0, full.col(0))) << at;
        const arma::mat got =
            by_column ? arma::mat(arma::mat(stacked.data(), 2 * k.rows, cols)
                                      .rows(i * k.rows, (i + 1) * k.rows - 1))
                      : arma::mat(arma::mat(&stacked[i * k.rows * cols], cols, k.rows).t());
        EXPECT_TRUE(same_bits(got, want)) << at;
        ASSERT_EQ(finish_path_stream(c.streamed), 0);
        files[i].close();
        scratch_file whole;
        const std::string header = k.last_day_only ? "h_31" : path_header(T);
        ASSERT_EQ(write_draws(whole.fd, draws_format::csv, header, want), 0);
        whole.close();
        EXPECT_TRUE(contents_of(files[i].path) == contents_of(whole.path)) << at;
      }
    }
  }
}

// The t errors' scales kept: the parameters as without them, bit for bit;
// the held, stacked and streamed scales alike, thinned as the paths; and in
// law what the chain held: given a stored draw's nu and path (no mean), l_t
// is inverse-gamma((nu + 1)/2, b_t) with b_t = ((nu - 2) + r_t^2 e^{-h_t})/2,
// so g_t = b_t / l_t is Gamma((nu + 1)/2, 1). Over every day of every draw
// the sums of g - a and of (g - a)^2 - a, each over its standard deviation,
// are near standard normal (martingale differences given the chain's past).
TEST(ChainOutputsThreads, KeptScalesAreTheChainsScalesAndMoveNoDraw) {
  const arma::vec r = lcg_returns(200, 11);
  const arma::uword T = r.n_elem;
  returns_model model;
  model.errors = return_errors::student_t;
  const run_controls controls = {1300, 300, 2, 0};  // n_keep = 500
  chain_outputs_plan plain;
  plain.seeds = {5};
  plain.hold_paths = true;
  const chains_outcome without = run_chains_with_outputs(
      r, typical_settings(), controls, chain_kernel::block, plain, {}, {}, &model);
  ASSERT_FALSE(without.failure);
  for (const arma::uword thin : {1u, 3u}) {
    chain_outputs_plan plan = plain;
    plan.path_thin = thin;
    plan.keep_scales = true;
    plan.hold_scales = true;
    const arma::uword rows = kept_path_rows(500, thin);
    std::vector<double> stacked(rows * T, -1.0);
    plan.stacked_scales = stacked.data();
    scratch_file file;
    plan.scale_files.push_back({file.fd, file.path});
    chains_outcome run = run_chains_with_outputs(r, typical_settings(), controls,
                                                 chain_kernel::block, plan, {}, {}, &model);
    ASSERT_FALSE(run.failure);
    chain_draws& c = run.chains[0];
    const arma::uvec kept = arma::regspace<arma::uvec>(0, thin, 499);
    EXPECT_TRUE(same_bits(c.params, without.chains[0].params)) << thin;
    EXPECT_TRUE(same_bits(c.paths, without.chains[0].paths.rows(kept))) << thin;
    ASSERT_EQ(c.scales.n_rows, rows);
    ASSERT_EQ(c.scales.n_cols, T);
    EXPECT_TRUE(same_bits(arma::mat(stacked.data(), T, rows).t(), c.scales)) << thin;
    ASSERT_EQ(finish_path_stream(c.scales_streamed), 0);
    file.close();
    scratch_file whole;
    ASSERT_EQ(write_draws(whole.fd, draws_format::csv, scales_header(T), c.scales), 0);
    whole.close();
    EXPECT_TRUE(contents_of(file.path) == contents_of(whole.path)) << thin;
    EXPECT_EQ(scales_header(3), "lambda_1,lambda_2,lambda_3");

    double first = 0, second = 0, var_first = 0, var_second = 0;
    for (arma::uword k = 0; k < rows; ++k) {
      const double nu = c.params(kept(k), 3);
      const double a = (nu + 1) / 2;
      for (arma::uword t = 0; t < T; ++t) {
        const double b = ((nu - 2) + r(t) * r(t) * std::exp(-c.paths(k, t))) / 2;
        const double g = b / c.scales(k, t) - a;
        first += g;
        second += g * g - a;
        var_first += a;
        var_second += 2 * a * a + 6 * a;
      }
    }
    EXPECT_LT(std::abs(first / std::sqrt(var_first)), 5.0) << thin;
    EXPECT_LT(std::abs(second / std::sqrt(var_second)), 5.0) << thin;
  }
}

// A plan that keeps only the parameters keeps nothing else, and one chain
// is the run of its seed on either kernel.
TEST(ChainOutputsThreads, ParametersAloneAndEitherKernel) {
  const arma::vec y = lcg_series(20, 8);
  const run_controls controls = {61, 10, 2, 0};  // n_keep = 25
  for (const chain_kernel kernel : {chain_kernel::single, chain_kernel::block}) {
    chain_outputs_plan plan;
    plan.seeds = {-3};
    const chains_outcome run =
        run_chains_with_outputs(y, typical_settings(), controls, kernel, plan, {});
    ASSERT_FALSE(run.failure);
    const chain_draws& c = run.chains[0];
    run_controls alone = controls;
    alone.seed = -3;
    EXPECT_TRUE(
        same_bits(c.params, run_sampler(y, typical_settings(), alone, {}, {}, kernel).param_draws));
    EXPECT_EQ(c.paths.n_elem + c.columns.n_elem + c.last_h.n_elem, 0u);
    EXPECT_EQ(c.frozen.paths, 0u);
    EXPECT_TRUE(frozen_points_of_chains(run.chains).empty());
  }
}

// A chain whose file cannot be written is the run's failure, named by the
// file; the failure names its chain.
TEST(ChainOutputsThreads, AFailedWriteOfAChainsPathsIsTheFailureOfThatChain) {
  const arma::vec y = lcg_series(30, 2);
  scratch_file good[2];
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  chain_outputs_plan plan;
  plan.seeds = chain_seeds(1, 3);
  plan.threads = 3;
  plan.path_files = {{good[0].fd, good[0].path}, {full, "/dev/full"}, {good[1].fd, good[1].path}};
  const chains_outcome run = run_chains_with_outputs(y, typical_settings(), {200, 0, 1, 0},
                                                     chain_kernel::single, plan, {});
  ::close(full);
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failed_chain, 1u);
  try {
    std::rethrow_exception(run.failure);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot write /dev/full: No space left on device");
  }
  plan.path_files.pop_back();
  EXPECT_THROW((void)run_chains_with_outputs(y, typical_settings(), {200, 0, 1, 0},
                                             chain_kernel::single, plan, {}),
               std::invalid_argument);
}

TEST(ChainOutputsThreads, AStopAskedForEndsTheChainsAndIsNoFailure) {
  const arma::vec y = lcg_series(30, 6);
  chain_outputs_plan plan;
  plan.seeds = chain_seeds(1, 2);
  plan.threads = 2;
  int asked = 0;
  // Chains that would run for days and store their last ten draws.
  const chains_outcome run =
      run_chains_with_outputs(y, typical_settings(), {int32_max, int32_max - 10, 1, 0},
                              chain_kernel::single, plan, {}, [&] { return ++asked == 2; });
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(run.stopped);
  EXPECT_FALSE(run.failure);
}

// What a plan holds besides the runs' draws: each draw's statistics, its
// columns, and for a forecast each draw's h_T and the forecast's h and returns.
TEST(ChainOutputs, MemoryCountsWhatThePlanHolds) {
  const int32_t n_keep = 1001, T = 50;
  chain_outputs_plan plan;
  plan.seeds = chain_seeds(1, 3);
  const double stats = 3.0 * n_keep * 8.0 * n_sample_stats;
  const double base = bytes_needed_for_run(n_keep, T, false, 3) + stats;
  EXPECT_EQ(bytes_needed_for_chains(plan, n_keep, T), base);
  EXPECT_EQ(bytes_needed_for_chains(plan, n_keep, T, 123), base + 123);
  plan.columns = {0, 24, 49};
  plan.horizon = 5;
  const double per_draw = 8.0 * (3 + 1 + 3 * 5);
  EXPECT_EQ(bytes_needed_for_chains(plan, n_keep, T), base + 3.0 * n_keep * per_draw);
  for (const bool held : {true, false}) {
    chain_outputs_plan paths = plan;
    double stacked = 0;
    paths.hold_paths = held;
    paths.stacked_paths = held ? nullptr : &stacked;
    EXPECT_EQ(bytes_needed_for_chains(paths, n_keep, T),
              bytes_needed_for_run(n_keep, T, true, 3) + stats + 3.0 * n_keep * per_draw);
  }
  // Paths of every 10th draw (101 of 1001 rows), or their last day alone:
  // memory of the kept rows, and of the draws alone for the last day.
  chain_outputs_plan thinned = plan;
  thinned.hold_paths = true;
  thinned.path_thin = 10;
  const double rest = bytes_needed_for_run(n_keep, T, false, 3) + stats + 3.0 * n_keep * per_draw;
  EXPECT_DOUBLE_EQ(bytes_needed_for_chains(thinned, n_keep, T), rest + 8.0 * 3 * 101 * T);
  thinned.last_day_only = true;
  EXPECT_DOUBLE_EQ(bytes_needed_for_chains(thinned, n_keep, T), rest + 8.0 * 3 * 101);
  thinned.keep_scales = thinned.hold_scales = true;
  EXPECT_DOUBLE_EQ(bytes_needed_for_chains(thinned, n_keep, T), rest + 8.0 * 3 * 101 * (1 + T));
  // Whatever the machine, 2^31 draws of 10^6 points a chain do not fit.
  plan.hold_paths = true;
  const auto refused = check_memory_for_chains(plan, int32_max, 1000000);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->id, "svmh:outOfMemory");
}

// Hand-made chains of an odd number of draws joined: the parameters chain
// after chain with their numbers, the union of the points that never moved,
// and the forecast of the stacked draws.
TEST(ChainOutputs, JoinedChainsAreTheStackedChains) {
  std::vector<chain_draws> chains(2);
  chains[0].params = {{0.9, -1, 0.2}, {0.8, -1.5, 0.25}, {0.95, -0.5, 0.3}};
  chains[1].params = {{0.7, 0, 0.1}, {0.75, 0.5, 0.15}, {0.85, -2, 0.35}};
  chains[0].last_h = {-1, -2, -3};
  chains[1].last_h = {0.5, 1, 1.5};
  std::vector<chain_draws> alone(1);
  alone[0].params = chains[0].params;
  EXPECT_TRUE(same_bits(joined_params(alone), chains[0].params));
  const arma::mat joined = joined_params(chains);
  ASSERT_EQ(joined.n_rows, 6u);
  EXPECT_TRUE(same_bits(joined.col(0), arma::vec{1, 1, 1, 2, 2, 2}));
  EXPECT_TRUE(same_bits(joined.cols(1, 3), arma::join_cols(chains[0].params, chains[1].params)));
  EXPECT_EQ(joined_params_header(1), "phi,mu,sigma");
  EXPECT_EQ(joined_params_header(2), "chain,phi,mu,sigma");

  const forecast_draws f = forecast_from_chains(chains, 4, 1.0, 9);
  const forecast_draws stacked =
      draw_forecasts(arma::join_cols(chains[0].params, chains[1].params),
                     arma::join_cols(chains[0].last_h, chains[1].last_h), 4, 1.0, 9);
  EXPECT_TRUE(same_bits(f.h, stacked.h));
  EXPECT_TRUE(same_bits(f.returns, stacked.returns));
  chains[1].last_h.reset();
  EXPECT_THROW((void)forecast_from_chains(chains, 4, 1.0, 9), std::invalid_argument);

  // Chain 1 never moves t = 2; chain 2 never moves t = 2 or 4.
  for (const arma::vec& h : {arma::vec{1, 2, 3, 4}, arma::vec{1.5, 2, 3.5, 4}}) {
    observe_path(chains[0].frozen, h);
  }
  for (const arma::vec& h : {arma::vec{0, 7, 1, 9}, arma::vec{0.5, 7, 1.5, 9}}) {
    observe_path(chains[1].frozen, h);
  }
  EXPECT_EQ(frozen_points_of_chains(chains), (std::vector<arma::uword>{2, 4}));
  EXPECT_EQ(held_paths_of(chains),
            (std::vector<const arma::mat*>{&chains[0].paths, &chains[1].paths}));
}

}  // namespace
