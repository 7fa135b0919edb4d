/*
 * Simulates future paths of h and of the returns, one path for each stored parameter draw, so that
 * the spread across rows carries the parameters' uncertainty as well as the shocks'. A path starts
 * from its row's last h and feeds each day's h into the next. The first entry point gives returns
 * a symmetric law set by k; the second adds a mean, leverage and Student-t errors, reading a row's
 * parameters once and then stepping through the days. One seeded stream runs through all rows and
 * days in turn, so adding, dropping or reordering a draw changes everything after it.
 */
#include <svmh/forecast.h>

#include <cmath>

#include "streams.h"

namespace svmh {

// Needs one element of last_h for each row of param_draws, whose first three columns are phi, mu
// and sigma.
forecast_draws draw_forecasts(const arma::mat& param_draws, const arma::vec& last_h,
                              int32_t horizon, double k, int32_t seed) {
  const arma::uword n = param_draws.n_rows;
  const auto H = static_cast<arma::uword>(horizon);
  forecast_draws f{arma::mat(n, H, arma::fill::zeros), arma::mat(n, H, arma::fill::zeros)};
  stream rng = seeded_stream(seed);
  for (arma::uword i = 0; i < n; ++i) {
    const double phi = param_draws(i, 0);
    const double mu = param_draws(i, 1);
    const double sigma = param_draws(i, 2);
    double h = last_h(i);
    for (arma::uword j = 0; j < H; ++j) {
      // h is overwritten, so the next day reverts from this one: with phi = 0.9, mu = 0 and h = 1
      // the mean of the new h is 0.9.
      h = mu + phi * (h - mu) + sigma * draw_normal(rng);
      // Gamma of shape k/2 and scale 2 is chi-square(k); its root with a random sign is, for k =
      // 1, a standard normal.
      const double x = draw_gamma(rng, k / 2, 2.0);
      const double sign = draw_uniform(rng) < 0.5 ? -1.0 : 1.0;
      f.h(i, j) = h;
      f.returns(i, j) = sign * std::exp(h / 2) * std::sqrt(x);
    }
  }
  return f;
}

namespace {

// One stored draw's parameters, read from its columns.
struct forecast_parameters {
  double phi = 0, mu = 0, sigma = 0;
  double nu = 0, rho = 0;
  double constant = 0;        // the constant's beta; 0 where the model has none
  arma::vec lags;             // the previous returns' betas, the day before's first
  arma::vec regressor_betas;  // the known regressors'
  double last_mean = 0;       // x_T' beta
};

// A negative beta index means the model lacks that term: the constant then stays 0 and the vectors
// stay empty, so the loops over them add nothing.
forecast_parameters parameters_of(const arma::mat& p, arma::uword i,
                                  const returns_forecast_model& m) {
  const draw_parameters d = parameters_of_draw(p, i, m.errors, m.leverage);
  forecast_parameters f;
  f.phi = d.phi;
  f.mu = d.mu;
  f.sigma = d.sigma;
  f.nu = d.nu;
  f.rho = d.rho;
  const arma::uword first_beta = d.first_beta;
  if (m.constant_beta >= 0) {
    f.constant = p(i, first_beta + static_cast<arma::uword>(m.constant_beta));
  }
  if (m.previous_return_beta >= 0) {
    const arma::uword first_lag = first_beta + static_cast<arma::uword>(m.previous_return_beta);
    // cols() includes both ends, so there is one lag more than earlier_returns has elements, the
    // extra one being for last_return: two earlier returns make three lags.
    f.lags = p.row(i).cols(first_lag, first_lag + m.earlier_returns.n_elem).t();
  }
  if (m.first_regressor_beta >= 0) {
    const arma::uword first = first_beta + static_cast<arma::uword>(m.first_regressor_beta);
    f.regressor_betas = p.row(i).cols(first, first + m.future_regressors.n_cols - 1).t();
  }
  // last_regressors must follow the order of the beta columns, starting at first_beta.
  for (arma::uword j = 0; j < m.last_regressors.n_elem; ++j) {
    f.last_mean += m.last_regressors(j) * p(i, first_beta + j);
  }
  return f;
}

// The factor on the variance of a day's return. The Student-t one has mean 1, which needs nu > 2:
// for nu = 10 it is 4 / Gamma(5), and 1 / Gamma(5) has mean 1/4.
double draw_scale(const forecast_parameters& f, const returns_forecast_model& m, stream& rng) {
  return m.errors == return_errors::student_t
             ? ((f.nu - 2) * 0.5) / draw_gamma(rng, f.nu * 0.5, 1.0)
             : 1.0;
}

// The last day's z, which its next volatility shock leans on under leverage.
double last_shock(const forecast_parameters& f, const returns_forecast_model& m, double h,
                  stream& rng) {
  // With no return to infer the shock from, it comes from its unconditional law.
  if (!m.last_day_observed || std::isnan(m.last_return)) {
    return draw_normal(rng);
  }
  const double e = (m.last_return - f.last_mean) * std::exp(h * (-0.5));
  if (m.errors != return_errors::student_t) {
    return e;
  }
  // The scale's law given e: the normal likelihood adds 1/2 to the shape and e^2 / 2 to the
  // numerator of draw_scale's law. For nu = 10 and e = 2 that is 6 / Gamma(5.5).
  const double l = (((f.nu - 2) + e * e) * 0.5) / draw_gamma(rng, (f.nu + 1) * 0.5, 1.0);
  return e / std::sqrt(l);
}

// The lags' returns a day on: r in front, the oldest dropped.
void shift_in(arma::vec& previous, double r) {
  // Goes from the oldest down so that no value is overwritten before it is copied: (a, b, c)
  // becomes (r, a, b). Testing before the decrement keeps an empty vector out of the loop.
  for (arma::uword k = previous.n_elem; k-- > 1;) {
    previous(k) = previous(k - 1);
  }
  if (!previous.is_empty()) {
    previous(0) = r;
  }
}

}  // namespace

forecast_draws draw_returns_forecasts(const arma::mat& param_draws, const arma::vec& last_h,
                                      int32_t horizon, const returns_forecast_model& model,
                                      int32_t seed) {
  const arma::uword n = param_draws.n_rows;
  const auto H = static_cast<arma::uword>(horizon);
  forecast_draws out{arma::mat(n, H, arma::fill::zeros), arma::mat(n, H, arma::fill::zeros),
                     arma::mat(n, H, arma::fill::zeros)};
  stream rng = seeded_stream(seed);
  for (arma::uword i = 0; i < n; ++i) {
    const forecast_parameters f = parameters_of(param_draws, i, model);
    double h = last_h(i);
    // Without leverage this takes nothing from the stream.
    double z = model.leverage ? last_shock(f, model, h, rng) : 0;
    // The returns the mean's lags read, the day before's first.
    arma::vec previous(f.lags.n_elem);
    if (!previous.is_empty()) {
      previous(0) = model.last_return;
      previous.tail(previous.n_elem - 1) = model.earlier_returns;
    }
    // Keeps eta's variance at 1 whatever rho is: rho = -0.6 gives 0.8.
    const double spread = std::sqrt(1 - f.rho * f.rho);
    for (arma::uword j = 0; j < H; ++j) {
      const double u = draw_normal(rng);
      // z is still the day before's here; it must be redrawn only after eta has used it.
      const double eta = model.leverage ? f.rho * z + spread * u : u;
      h = f.mu + f.phi * (h - f.mu) + f.sigma * eta;
      z = draw_normal(rng);
      const double l = draw_scale(f, model, rng);
      double mean = f.constant;
      for (arma::uword k = 0; k < f.lags.n_elem; ++k) {
        mean += f.lags(k) * previous(k);
      }
      for (arma::uword c = 0; c < f.regressor_betas.n_elem; ++c) {
        mean += f.regressor_betas(c) * model.future_regressors(j, c);
      }
      // The scale l enters the return alone, so the z carried to the next day's eta stays standard
      // normal.
      const double r = mean + std::exp(h / 2) * std::sqrt(l) * z;
      out.h(i, j) = h;
      out.returns(i, j) = r;
      out.mean(i, j) = mean;
      // From the second day on, the lags read this path's own simulated returns.
      shift_in(previous, r);
    }
  }
  return out;
}

}  // namespace svmh
