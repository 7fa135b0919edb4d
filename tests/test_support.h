#ifndef SVMH_TESTS_TEST_SUPPORT_H
#define SVMH_TESTS_TEST_SUPPORT_H

// Small helpers shared by the sampler's tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/run_error.h>
#include <svmh/sampler.h>
#include <svmh/settings_table.h>

namespace svmh {

// Pseudo-returns from a 32-bit linear congruential sequence, with a slowly
// drifting volatility.
inline arma::vec lcg_returns(arma::uword T, uint32_t state) {
  arma::vec r(T);
  for (arma::uword t = 0; t < T; ++t) {
    state = state * 1664525u + 1013904223u;
    const double u = (static_cast<double>(state) + 0.5) / 4294967296.0;
    r(t) = (u - 0.5) * 3.4 * (1.0 + 0.5 * std::sin(static_cast<double>(t) / 40.0));
  }
  return r;
}

// The identifier and message of the svmh::run_error that `call` throws, or
// "no run_error" when it throws none.
template <typename Call>
std::string run_error_of(Call call) {
  try {
    call();
  } catch (const run_error& e) {
    return e.id() + ": " + e.what();
  }
  return "no run_error";
}

// A deterministic series of log squared pseudo-returns that needs no random
// stream: a 32-bit linear congruential sequence drives the returns, with a
// volatility that drifts slowly so the chain has something to find.
inline arma::vec lcg_series(int32_t T, uint32_t state) {
  arma::vec y(static_cast<arma::uword>(T), arma::fill::zeros);
  for (int32_t t = 0; t < T; ++t) {
    state = state * 1664525u + 1013904223u;
    const double u = (static_cast<double>(state) + 0.5) / 4294967296.0;  // in (0, 1)
    const double vol = 1.0 + 0.5 * std::sin(t / 40.0);
    const double r = (u - 0.5) * 3.4 * vol;
    y(static_cast<arma::uword>(t)) = std::log(r * r + 1e-4);
  }
  return y;
}

// Settings of a typical daily-returns run: the settings table's defaults.
inline sampler_settings typical_settings() {
  return default_settings();
}

// Collects every text a run sends, in order.
struct text_log {
  std::string all;
  int calls = 0;
  void operator()(const char* text) {
    all += text;
    ++calls;
  }
};

inline uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// True when both matrices have the same size and the same bits everywhere.
inline bool same_bits(const arma::mat& a, const arma::mat& b) {
  if (a.n_rows != b.n_rows || a.n_cols != b.n_cols) {
    return false;
  }
  for (arma::uword i = 0; i < a.n_elem; ++i) {
    if (bits_of(a(i)) != bits_of(b(i))) {
      return false;
    }
  }
  return true;
}

// FNV-1a over the bits of every element, in column-major order.
inline uint64_t bits_hash(const arma::mat& m) {
  uint64_t h = 1469598103934665603ull;
  for (arma::uword i = 0; i < m.n_elem; ++i) {
    const uint64_t b = bits_of(m(i));
    for (int byte = 0; byte < 8; ++byte) {
      h ^= (b >> (8 * byte)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Mean of a chain and the standard error of that mean by batch means, which
// accounts for autocorrelation.
struct chain_mean {
  double mean;
  double standard_error;
};

inline chain_mean batch_mean(const std::vector<double>& x, std::size_t n_batches = 200) {
  const std::size_t size = x.size() / n_batches;
  double total = 0;
  std::vector<double> batch(n_batches, 0.0);
  for (std::size_t b = 0; b < n_batches; ++b) {
    for (std::size_t i = 0; i < size; ++i) {
      batch[b] += x[b * size + i];
    }
    batch[b] /= static_cast<double>(size);
    total += batch[b];
  }
  const double mean = total / static_cast<double>(n_batches);
  double ss = 0;
  for (double v : batch) {
    ss += (v - mean) * (v - mean);
  }
  const double var_of_batch = ss / static_cast<double>(n_batches - 1);
  return {mean, std::sqrt(var_of_batch / static_cast<double>(n_batches))};
}

// Mean and variance of a density known up to a constant, by the midpoint rule on [lo, hi].
struct moments {
  double mean;
  double variance;
};

template <typename LogDensity>
moments moments_by_quadrature(LogDensity log_density, double lo, double hi, int n = 200000) {
  const double step = (hi - lo) / n;
  double peak = -INFINITY;
  for (int i = 0; i < n; ++i) {
    peak = std::max(peak, log_density(lo + (i + 0.5) * step));
  }
  double w = 0, m1 = 0, m2 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = lo + (i + 0.5) * step;
    const double p = std::exp(log_density(x) - peak);
    w += p;
    m1 += p * x;
    m2 += p * x * x;
  }
  const double mean = m1 / w;
  return {mean, m2 / w - mean * mean};
}

}  // namespace svmh

#endif
