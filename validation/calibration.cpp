#include "calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <thread>

#include <boost/math/distributions/chi_squared.hpp>

#include "streams.h"
#include "model_simulation.h"

namespace svmh {

namespace {

// Quantities ranked: phi, mu, sigma and the path at its start, middle and end.
constexpr int n_ranked = 6;

int path_position(int q, int32_t T) {
  switch (q) {
    case 3:
      return 0;
    case 4:
      return T / 2;
    default:
      return T - 1;
  }
}

std::string ranked_name(int q, int32_t T) {
  const char* names[3] = {"phi", "mu", "sigma"};
  return q < 3 ? names[q] : "h_" + std::to_string(path_position(q, T));
}

// The ranks of one replication's true values among its stored draws.
void rank_one(const calibration_design& d, int32_t replication, int (&ranks)[n_ranked]) {
  stream rng(d.seed + 7919u * static_cast<uint32_t>(replication));
  const model_parameters truth = draw_from_prior(d.settings, rng);
  const arma::vec h = simulate_path(d.T, truth, rng);
  const arma::vec y = simulate_observations(h, d.settings.k, rng);
  const run_controls controls{d.n_burn + d.n_thin * d.n_draws, d.n_burn, d.n_thin,
                              static_cast<int32_t>(rng())};
  auto quiet = [](const char*) {};
  const sampler_result r = run_sampler(y, d.settings, controls, text_sink_to(quiet), {}, d.kernel);
  for (int q = 0; q < n_ranked; ++q) {
    int below = 0;
    for (int32_t i = 0; i < d.n_draws; ++i) {
      double draw;
      double true_value;
      if (q < 3) {
        draw = r.param_draws(i, q);
        true_value = q == 0 ? truth.phi : q == 1 ? truth.mu : std::sqrt(truth.sigma2);
      } else {
        draw = r.path_draws(i, path_position(q, d.T));
        true_value = h(path_position(q, d.T));
      }
      below += draw < true_value ? 1 : 0;
    }
    ranks[q] = below;
  }
}

}  // namespace

std::vector<rank_histogram> run_calibration(const calibration_design& d) {
  if ((d.n_draws + 1) % d.bins != 0) {
    throw std::invalid_argument("calibration: bins must divide n_draws + 1");
  }
  std::vector<std::array<int, n_ranked>> ranks(static_cast<std::size_t>(d.replications));
  auto work = [&](int worker) {
    for (int32_t i = worker; i < d.replications; i += d.threads) {
      int one[n_ranked];
      rank_one(d, i, one);
      std::copy(one, one + n_ranked, ranks[static_cast<std::size_t>(i)].begin());
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < d.threads; ++w) {
    workers.emplace_back(work, w);
  }
  for (std::thread& t : workers) {
    t.join();
  }

  const int per_bin = (d.n_draws + 1) / d.bins;
  const double expected = static_cast<double>(d.replications) / d.bins;
  std::vector<rank_histogram> histograms;
  for (int q = 0; q < n_ranked; ++q) {
    rank_histogram hist{ranked_name(q, d.T), std::vector<int>(static_cast<std::size_t>(d.bins)), 0};
    for (const auto& r : ranks) {
      ++hist.counts[static_cast<std::size_t>(r[static_cast<std::size_t>(q)] / per_bin)];
    }
    for (int c : hist.counts) {
      hist.chi_square += (c - expected) * (c - expected) / expected;
    }
    histograms.push_back(hist);
  }
  return histograms;
}

double calibration_threshold(std::size_t n_histograms, int bins, double family_alpha) {
  const boost::math::chi_squared law(bins - 1);
  return boost::math::quantile(law, 1 - family_alpha / static_cast<double>(n_histograms));
}

}  // namespace svmh
