// Several chains in threads: each the chain of its seed, a stop (asked
// for, or made by a failing chain) that ends them all, and their progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include <svmh/chain_runs.h>
#include "test_support.h"

using namespace svmh;

namespace {

// A chain's stored draws, as a consumer takes them.
struct kept_draws {
  arma::mat params;
  arma::mat paths;
  void operator()(arma::uword row, const model_state& s) {
    params(row, 0) = s.phi;
    params(row, 1) = s.mu;
    params(row, 2) = s.sigma;
    paths.row(row) = s.h.t();
  }
};

// n chains' worth of room for `rows` stored draws of a series of length T.
std::vector<kept_draws> room_for(std::size_t n, arma::uword rows, arma::uword T) {
  std::vector<kept_draws> kept(n);
  for (kept_draws& k : kept) {
    k.params.zeros(rows, 3);
    k.paths.zeros(rows, T);
  }
  return kept;
}

std::vector<chain_task> tasks_for(std::vector<kept_draws>& kept, int32_t first_seed) {
  std::vector<chain_task> tasks;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    tasks.push_back({first_seed + static_cast<int32_t>(i), draw_consumer_to(kept[i])});
  }
  return tasks;
}

bool stopped(const chain_outcome& o) {
  try {
    std::rethrow_exception(o.failure);
  } catch (const chains_stopped&) {
    return true;
  } catch (...) {
    return false;
  }
}

constexpr int32_t endless = std::numeric_limits<int32_t>::max();

TEST(ChainRunsThreads, EachChainIsTheRunOfItsSeedWithFewerThreadsThanChains) {
  const arma::vec y = lcg_series(50, 9);
  const run_controls controls = {242, 40, 2, 0};  // n_keep = 101: odd
  for (const chain_kernel kernel : {chain_kernel::single, chain_kernel::block}) {
    std::vector<kept_draws> kept = room_for(5, 101, 50);
    const std::vector<chain_outcome> outcomes =
        run_chains(y, typical_settings(), controls, kernel, tasks_for(kept, 31), 2);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_FALSE(first_failure(outcomes));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      run_controls alone = controls;
      alone.seed = 31 + static_cast<int32_t>(i);
      const sampler_result r = run_sampler(y, typical_settings(), alone, {}, {}, kernel);
      EXPECT_TRUE(outcomes[i].started && !outcomes[i].failure) << i;
      EXPECT_TRUE(same_bits(kept[i].params, r.param_draws)) << i;
      EXPECT_TRUE(same_bits(kept[i].paths, r.path_draws)) << i;
    }
  }
}

TEST(ChainRunsThreads, AStopAskedForEndsEveryChainAndStartsNoMore) {
  const arma::vec y = lcg_series(40, 3);
  std::vector<kept_draws> kept = room_for(3, 1, 40);
  // Chains that would run for days, on two threads: the third never starts.
  int asked = 0;
  const std::vector<chain_outcome> outcomes =
      run_chains(y, typical_settings(), {endless, endless, 1, 1}, chain_kernel::single,
                 tasks_for(kept, 1), 2, [&] { return ++asked == 3; });
  EXPECT_EQ(asked, 3);
  for (const chain_outcome& o : outcomes) {
    EXPECT_TRUE(stopped(o));
  }
  EXPECT_TRUE(outcomes[0].started && outcomes[1].started);
  EXPECT_FALSE(outcomes[2].started);
  EXPECT_FALSE(first_failure(outcomes));  // a stop is not a fault
}

TEST(ChainRunsThreads, AFailingChainStopsTheOthersAndIsTheFailure) {
  const arma::vec y = lcg_series(40, 4);
  // Every iteration is stored; chain 2's first draw fails to be written.
  auto ignore = [](arma::uword, const model_state&) {};
  auto fail_at_once = [](arma::uword, const model_state&) {
    throw std::runtime_error("cannot write h.chain2.csv: No space left on device");
  };
  const std::vector<chain_task> tasks = {{1, draw_consumer_to(ignore)},
                                         {2, draw_consumer_to(fail_at_once)},
                                         {3, draw_consumer_to(ignore)}};
  const std::vector<chain_outcome> outcomes =
      run_chains(y, typical_settings(), {endless, 0, 1, 1}, chain_kernel::single, tasks, 3);
  const std::exception_ptr failure = first_failure(outcomes);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure, outcomes[1].failure);
  EXPECT_TRUE(stopped(outcomes[0]) && stopped(outcomes[2]));
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot write h.chain2.csv: No space left on device");
  }
}

TEST(ChainRunsThreads, AnExceptionOfTheWatcherLeavesOnceTheChainsHaveEnded) {
  const arma::vec y = lcg_series(30, 5);
  std::vector<kept_draws> kept = room_for(2, 1, 30);
  struct interrupted {};
  EXPECT_THROW(run_chains(y, typical_settings(), {endless, endless, 1, 1}, chain_kernel::block,
                          tasks_for(kept, 1), 2, []() -> bool { throw interrupted(); }),
               interrupted);
}

// Five chains on two threads, their iterations counted together: the
// reports come on the calling thread, each count above the one before, the
// total exactly once and last; the draws are still those of runs alone.
TEST(ChainRunsProgress, EveryChainsIterationsReachTheTotalOnceOnTheCallingThread) {
  const arma::vec y = lcg_series(60, 2);
  const run_controls controls = {1500, 100, 7, 0};  // n_keep = 200
  const std::size_t total = 5 * 1500;
  std::vector<kept_draws> kept = room_for(5, 200, 60);
  std::vector<std::size_t> counts;
  bool elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();
  const std::vector<chain_outcome> outcomes =
      run_chains(y, typical_settings(), controls, chain_kernel::block, tasks_for(kept, 3), 2, {},
                 nullptr, [&](std::size_t done, std::size_t of, double seconds) {
                   counts.push_back(done);
                   elsewhere = elsewhere || std::this_thread::get_id() != caller || of != total ||
                               !(seconds >= 0);
                 });
  EXPECT_FALSE(first_failure(outcomes));
  EXPECT_FALSE(elsewhere);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), total);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), total), 1);
  EXPECT_TRUE(std::adjacent_find(counts.begin(), counts.end(), std::greater_equal<>()) ==
              counts.end());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    run_controls alone = controls;
    alone.seed = 3 + static_cast<int32_t>(i);
    const sampler_result r = run_sampler(y, typical_settings(), alone, {}, {}, chain_kernel::block);
    EXPECT_TRUE(same_bits(kept[i].params, r.param_draws)) << i;
    EXPECT_TRUE(same_bits(kept[i].paths, r.path_draws)) << i;
  }
}

TEST(ChainRunsProgress, AnExceptionOfTheProgressStopsTheChainsAndLeavesOnceTheyEnd) {
  const arma::vec y = lcg_series(30, 6);
  std::vector<kept_draws> kept = room_for(3, 1, 30);
  struct refused {};
  int reports = 0;
  EXPECT_THROW(run_chains(y, typical_settings(), {endless, endless, 1, 1}, chain_kernel::single,
                          tasks_for(kept, 1), 2, {}, nullptr,
                          [&](std::size_t, std::size_t, double) {
                            ++reports;
                            throw refused();
                          }),
               refused);
  EXPECT_EQ(reports, 1);  // none once the chains were stopped
}

}  // namespace
