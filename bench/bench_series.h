#ifndef SVMH_BENCH_BENCH_SERIES_H
#define SVMH_BENCH_BENCH_SERIES_H

#include <cmath>
#include <cstdint>

#include <armadillo>

#include <svmh/sampler.h>
#include <svmh/settings_table.h>

namespace svmh {

// A series of log squared returns from a 32-bit linear congruential sequence,
// with slowly drifting volatility: realistic acceptance rates, no random stream.
inline arma::vec bench_series(int32_t T) {
  arma::vec y(static_cast<arma::uword>(T));
  uint32_t state = 12345u;
  for (arma::uword t = 0; t < y.n_elem; ++t) {
    state = state * 1664525u + 1013904223u;
    const double u = (static_cast<double>(state) + 0.5) / 4294967296.0;
    const double r = (u - 0.5) * 3.4 * (1.0 + 0.5 * std::sin(static_cast<double>(t) / 40.0));
    y(t) = std::log(r * r + 1e-4);
  }
  return y;
}

// The settings table's defaults: those of daily returns in percent.
inline sampler_settings bench_settings() {
  return default_settings();
}

}  // namespace svmh

#endif
