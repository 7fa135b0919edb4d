// Pins whole chains to the last bit. A change that moves any of these values
// moves the chain users get for a given seed; it is a bug unless intended.

#include <gtest/gtest.h>

#include <cstdio>

#include <svmh/sampler.h>
#include "test_support.h"

using namespace svmh;

namespace {

struct golden {
  const char* name;
  int32_t T;
  uint32_t series_seed;
  sampler_settings settings;
  run_controls controls;
  // Expected values, written with %.17g.
  double last_phi, last_mu, last_sigma, last_h;
  uint64_t param_hash, path_hash;
};

const golden goldens[] = {
    {"daily",
     200,
     1,
     {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05},
     {2000, 500, 3, 12345},
     0.99234162176873697,
     0.2012409183336909,
     0.094593275412484454,
     -0.88028798572402212,
     4779397518352707078u,
     12831376175839688166u},
    {"shortest series, seed -1",
     2,
     2,
     {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05},
     {50, 0, 1, -1},
     0.87959134561026353,
     -1.6515398889246837,
     0.081924916210761548,
     -1.6824211486242067,
     7026642830314190119u,
     11385927589936475121u},
    {"k 3, seed 0",
     60,
     3,
     {3.0, 5.0, 2.0, -1.0, 10.0, 1.0, 0.1, 0.75, -1.0, 0.2},
     {300, 100, 1, 0},
     0.65672756623467521,
     -0.82928799917627027,
     0.1700473337968835,
     -0.73644809872486583,
     9376391417028377107u,
     4877466798525212939u},
};

// The block kernel's chains, pinned the same way: a chain of their own.
const golden block_goldens[] = {
    {"block: daily",
     200,
     1,
     {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05},
     {2000, 500, 3, 12345},
     0.98482202452053325,
     -0.52920199442094074,
     0.12072998018329056,
     -1.770336822059555,
     13281869230360098092u,
     4720427292478575892u},
    {"block: shortest series, seed -1",
     2,
     2,
     {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05},
     {50, 0, 1, -1},
     0.82107505076901677,
     -0.54435066959158351,
     0.1232862971692795,
     -0.75007262372210637,
     8635176963285405194u,
     7743507089880290234u},
    {"block: k 3, seed 0, longer than two blocks",
     130,
     3,
     {3.0, 5.0, 2.0, -1.0, 10.0, 1.0, 0.1, 0.75, -1.0, 0.2},
     {300, 100, 1, 0},
     0.084143552080597636,
     -1.1425604901043935,
     1.4124460151150102,
     -1.1821413105453764,
     17546592526012927397u,
     17014960500519896825u},
    // Passes over a series of several chunks of the sums (4096 points each),
    // whose recursions start from their predecessors' ends.
    {"block: a long series",
     10000,
     4,
     {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05},
     {40, 0, 1, 7},
     0.98978877529244835,
     -0.24712171931516319,
     0.10556566388278357,
     -0.87236431026516459,
     2685277557701904806u,
     6646868375381782127u},
};

void expect_pinned(const golden& g, chain_kernel kernel, int32_t threads = 1) {
  text_log log;
  run_controls controls = g.controls;
  controls.threads = threads;
  const sampler_result r = run_sampler(lcg_series(g.T, g.series_seed), g.settings, controls,
                                       text_sink_to(log), {}, kernel);
  const arma::uword last = r.param_draws.n_rows - 1;
  const bool same =
      r.param_draws(last, 0) == g.last_phi && r.param_draws(last, 1) == g.last_mu &&
      r.param_draws(last, 2) == g.last_sigma && r.path_draws(last, g.T - 1) == g.last_h &&
      bits_hash(r.param_draws) == g.param_hash && bits_hash(r.path_draws) == g.path_hash;
  if (!same) {
    std::printf("  got ");
    std::printf("    {%.17g, %.17g, %.17g, %.17g, %lluu, %lluu}  // %s\n", r.param_draws(last, 0),
                r.param_draws(last, 1), r.param_draws(last, 2), r.path_draws(last, g.T - 1),
                static_cast<unsigned long long>(bits_hash(r.param_draws)),
                static_cast<unsigned long long>(bits_hash(r.path_draws)), g.name);
  }
  EXPECT_EQ(r.param_draws(last, 0), g.last_phi) << g.name;
  EXPECT_EQ(r.param_draws(last, 1), g.last_mu) << g.name;
  EXPECT_EQ(r.param_draws(last, 2), g.last_sigma) << g.name;
  EXPECT_EQ(r.path_draws(last, g.T - 1), g.last_h) << g.name;
  EXPECT_EQ(bits_hash(r.param_draws), g.param_hash) << g.name;
  EXPECT_EQ(bits_hash(r.path_draws), g.path_hash) << g.name;
}

TEST(GoldenRun, ChainsAreBitForBitAsPinned) {
  for (const golden& g : goldens) {
    expect_pinned(g, chain_kernel::single);
  }
}

TEST(GoldenRun, BlockKernelChainsAreBitForBitAsPinned) {
  for (const golden& g : block_goldens) {
    expect_pinned(g, chain_kernel::block);
  }
}

// The path's blocks draw from streams of their own: the same chain on any
// number of threads, more threads than blocks among them.
TEST(GoldenRun, BlockKernelChainsAreTheSameOnAnyNumberOfThreads) {
  for (const golden& g : block_goldens) {
    for (const int32_t threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      expect_pinned(g, chain_kernel::block, threads);
    }
  }
}

}  // namespace
