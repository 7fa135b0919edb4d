#ifndef SVMH_SAMPLER_RETURNS_MODEL_H
#define SVMH_SAMPLER_RETURNS_MODEL_H

// The models on the returns themselves, sampled by the block kernel:
//   r_t = m_t + exp(h_t/2) e_t,  h_{t+1} = mu + phi (h_t - mu) + sigma eta_t,
// with the AR(1) log-volatility and the priors of the model on
// y_t = log(d_t^2 + c) (sampler_settings; its k is not used). Each part is
// optional:
//   - e_t standard normal, or a Student-t with nu degrees of freedom scaled
//     to unit variance, nu - 2 exponential with rate nu_rate (which is the
//     exponential law of nu with that rate cut off below 2, where the
//     variance of e_t would not exist);
//   - m_t = x_t' beta for the rows x_t of a regressor matrix (a column of
//     ones for a constant mean, the previous return for an AR(1) mean), each
//     beta_j normal with mean beta_mean and variance beta_var, independently;
//   - a return that is NaN is a missing day: it has no observation term, and
//     the path goes through it by the AR(1) alone.

#include <optional>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/input_check.h>
#include <svmh/sampler.h>

namespace svmh {

enum class return_errors { normal, student_t };

// The priors and starting values of the model's own parameters, apart from
// its form, so that a front end can give them by name before the form is
// made from the data.
struct returns_priors {
  double nu_rate = 0.1;  // nu - 2 ~ Exponential(nu_rate): prior mean of nu 12
  double nu_init = 10;   // nu's starting value, > 2
  double beta_mean = 0;
  double beta_var = 100;
  // The default Beta(4, 4) on (rho + 1)/2 has mean 0 and keeps its mass away
  // from +-1, where the path and rho are nearly unidentified (z_t almost a
  // function of eta_t) and the chain would mix slowly.
  double rho_a = 4;
  double rho_b = 4;
  double rho_init = 0;  // rho's starting value, in (-1, 1)
};

struct returns_model : returns_priors {
  return_errors errors = return_errors::normal;
  arma::mat regressors;  // T x p, finite; no columns: m_t = 0
  bool leverage = false;
};

// The columns of a run's parameter draws: phi, mu, sigma, then nu under
// Student-t errors, then rho with leverage, then beta_0, beta_1, ... one a
// regressor.
// Throws only std::bad_alloc.
[[nodiscard]] std::vector<std::string> returns_parameter_names(const returns_model& model);

// One stored draw's parameters, read from those columns: 0 for nu and rho
// where the model has none, and the column of beta_0.
struct draw_parameters {
  double phi = 0, mu = 0, sigma = 0;
  double nu = 0, rho = 0;
  arma::uword first_beta = 3;
};

// Row i of param_draws, of a model with these errors and leverage. Throws
// nothing; the caller gives a row and the model's columns.
[[nodiscard]] draw_parameters parameters_of_draw(const arma::mat& param_draws, arma::uword i,
                                                 return_errors errors, bool leverage);

// Checks a run's inputs on the returns as check_run_inputs does on y (the
// controls, then the settings but k, then the model, then the returns):
// returns finite or NaN with two observed at least, regressors with one row
// a return and every value finite, nu_rate and beta_var finite and > 0,
// nu_init finite and > 2, beta_mean finite, and with leverage rho_a and rho_b
// finite and > 0 and rho_init finite in (-1, 1).
// Throws only std::bad_alloc, when the message cannot be made.
[[nodiscard]] std::optional<input_problem> check_returns_inputs(const arma::vec& r,
                                                                const returns_model& model,
                                                                const sampler_settings& settings,
                                                                const run_controls& controls);

// Runs the block kernel on the returns `r` under `model` and returns the
// stored draws: param_draws n_keep x returns_parameter_names(model).size(),
// path_draws n_keep x T. Validates nothing (check_returns_inputs does) and
// throws as run_sampler.
[[nodiscard]] sampler_result run_returns_sampler(const arma::vec& r, const returns_model& model,
                                                 sampler_settings settings, run_controls controls,
                                                 text_sink sink, iteration_hook hook = {});

// The same run handing each stored draw to `consumer` (its extra_parameters
// the columns past sigma) instead of storing it. Throws as run_returns_sampler;
// an exception the consumer throws ends the run like any other.
run_health run_returns_sampler_streamed(const arma::vec& r, const returns_model& model,
                                        sampler_settings settings, run_controls controls,
                                        text_sink sink, iteration_hook hook,
                                        draw_consumer consumer);

}  // namespace svmh

#endif
