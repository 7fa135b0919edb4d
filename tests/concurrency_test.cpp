// Chains run at once on different threads are independent: each gives the
// bits it gives when run alone.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <svmh/sampler.h>
#include "test_support.h"

using namespace svmh;

namespace {

struct chain_case {
  arma::vec y;
  run_controls controls;
};

sampler_result run_alone(const chain_case& c) {
  text_log log;
  return run_sampler(c.y, typical_settings(), c.controls, text_sink_to(log));
}

TEST(Concurrency, ParallelChainsGiveTheBitsOfSequentialOnes) {
  std::vector<chain_case> cases;
  for (int i = 0; i < 7; ++i) {
    cases.push_back(
        {lcg_series(40 + 10 * i, static_cast<uint32_t>(100 + i)), {300, 50, 2, 1000 + i}});
  }
  cases.push_back(cases[3]);  // the same chain twice at once

  std::vector<sampler_result> sequential;
  for (const chain_case& c : cases) {
    sequential.push_back(run_alone(c));
  }
  std::vector<sampler_result> parallel(cases.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] { parallel[i] = run_alone(cases[i]); });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(same_bits(parallel[i].param_draws, sequential[i].param_draws)) << i;
    EXPECT_TRUE(same_bits(parallel[i].path_draws, sequential[i].path_draws)) << i;
  }
}

}  // namespace
