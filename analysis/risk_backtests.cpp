/*
 * Tests value at risk and expected shortfall forecasts against what happened. backtest_risk drops
 * incomplete days and turns the rest into a sequence of hits; the number of hits feeds the Kupiec
 * ratio, their order the independence ratio, and the sum of the two the conditional test. The
 * sizes of the losses on hit days feed z2, whose spread comes from the forecasts' own tail
 * moments.
 */
#include <svmh/risk_backtests.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <svmh/risk_measures.h>

namespace svmh {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// x log p, 0 when there is no count.
double count_log(double count, double p) {
  // Without this case 0 * log(0) would be NaN, which arises when there are no hits and the
  // observed rate is 0.
  return count == 0 ? 0 : count * std::log(p);
}

// The log likelihood of `hits` and `misses` Bernoulli trials of chance p.
double bernoulli_log_likelihood(double hits, double misses, double p) {
  return count_log(hits, p) + count_log(misses, 1 - p);
}

// Twice the log likelihood gained by using the observed rate instead of a. With 2 hits in 100 days
// and a = 0.01 it is about 0.78.
double kupiec_ratio(double hits, double days, double a) {
  const double misses = days - hits;
  return -2 * (bernoulli_log_likelihood(hits, misses, a) -
               bernoulli_log_likelihood(hits, misses, hits / days));
}

// n_ij counts the days with hit j after a day with hit i.
double independence_ratio(const std::vector<bool>& hit) {
  // The hits 0, 0, 1, 1, 0 give one count in each of the four cells.
  double n[2][2] = {{0, 0}, {0, 0}};
  for (std::size_t t = 1; t < hit.size(); ++t) {
    n[hit[t - 1] ? 1 : 0][hit[t] ? 1 : 0] += 1;
  }
  const double after_miss = n[0][0] + n[0][1];
  const double after_hit = n[1][0] + n[1][1];
  const double all = after_miss + after_hit;
  if (all == 0) {
    return 0;
  }
  const double pooled =
      bernoulli_log_likelihood(n[0][1] + n[1][1], n[0][0] + n[1][0], (n[0][1] + n[1][1]) / all);
  double markov = 0;
  if (after_miss > 0) {
    markov += bernoulli_log_likelihood(n[0][1], n[0][0], n[0][1] / after_miss);
  }
  if (after_hit > 0) {
    markov += bernoulli_log_likelihood(n[1][1], n[1][0], n[1][1] / after_hit);
  }
  return std::max(0.0, -2 * (pooled - markov));
}

}  // namespace

// The chance that a squared standard normal exceeds x: about 0.05 at 3.84. Zero, negative and NaN
// x give 1.
double chi_square_1_upper(double x) {
  return x > 0 ? std::erfc(std::sqrt(0.5 * x)) : 1;
}

double chi_square_2_upper(double x) {
  return x > 0 ? std::exp(-0.5 * x) : 1;
}

risk_backtest backtest_risk(const std::vector<risk_day>& days, double level) {
  risk_backtest b;
  b.level = level;
  std::vector<bool> hit;
  double z_sum = 0;
  double variance_sum = 0;
  for (const risk_day& d : days) {
    if (std::isnan(d.realised) || std::isnan(d.value_at_risk) || std::isnan(d.expected_shortfall) ||
        std::isnan(d.tail_sd)) {
      continue;
    }
    const bool h = is_var_hit(d.realised, d.value_at_risk);
    // Skipped days leave no gap, so the independence test treats the scored days on either side as
    // neighbours.
    hit.push_back(h);
    const double es = d.expected_shortfall;
    if (h) {
      // Realised loss and shortfall are both negative in the usual case, so a hit adds a positive
      // term. At level 0.01 with a shortfall of -3, a realised -4.5 adds 150; one such hit in 150
      // days gives z2 = 0, and heavier losses make it negative.
      z_sum += d.realised / (level * es);
    }
    // The variance of that day's term under the forecast: its second moment is (tail_sd^2 + es^2)
    // / (level es^2) and its mean is 1. The days' variances are summed as for independent days.
    variance_sum += (d.tail_sd * d.tail_sd + es * es) / (level * es * es) - 1;
  }
  b.days = hit.size();
  if (b.days == 0) {
    b.hit_rate = b.kupiec_lr = b.kupiec_p = b.independence_lr = b.independence_p =
        b.conditional_lr = b.conditional_p = b.z2 = b.z2_p = not_a_number;
    return b;
  }
  for (const bool h : hit) {
    b.hits += h ? 1 : 0;
  }
  const double n = static_cast<double>(b.days);
  b.hit_rate = static_cast<double>(b.hits) / n;
  b.kupiec_lr = std::max(0.0, kupiec_ratio(static_cast<double>(b.hits), n, level));
  b.kupiec_p = chi_square_1_upper(b.kupiec_lr);
  b.independence_lr = independence_ratio(hit);
  b.independence_p = chi_square_1_upper(b.independence_lr);
  b.conditional_lr = b.kupiec_lr + b.independence_lr;
  b.conditional_p = chi_square_2_upper(b.conditional_lr);
  b.z2 = 1 - z_sum / n;
  const double sd = std::sqrt(variance_sum) / n;
  // A lower-tail p-value by the normal approximation, small when losses exceed the forecasts.
  b.z2_p = sd > 0 ? 0.5 * std::erfc(-(b.z2 / sd) / std::sqrt(2.0)) : not_a_number;
  return b;
}

}  // namespace svmh
