#ifndef SVMH_MODEL_SPEC_H
#define SVMH_MODEL_SPEC_H

// The model a fit samples, one description for every front end: the model
// on y_t = log(d_t^2 + c) of the demeaned returns (or of y as given), or a
// model on the returns themselves,
//   r_t = x_t' beta + exp(h_t/2) e_t,
// with the tails of e_t, the leverage effect, the mean (none, a constant, a
// constant and the p previous returns of an AR(p) term), a table of regressors and the priors of
// its own parameters; the names of the draws' columns either way, and the priors as a table of
// names, as the settings have theirs.

#include <cstddef>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

// The mean's own columns: none, a constant, or a constant and the p previous
// returns (arP, p = 1..max_mean_lags).
enum class return_mean { none, constant, ar1, ar2, ar3, ar4, ar5, ar6, ar7, ar8, ar9, ar10 };

inline constexpr int max_mean_lags = 10;

// p of an AR(p) mean; 0 for none and constant. Throws nothing.
[[nodiscard]] int mean_lags(return_mean mean);
// The mean's own columns in x_t: 0, 1, or 1 + p. Throws nothing.
[[nodiscard]] std::size_t mean_columns(return_mean mean);

struct model_spec {
  bool on_returns = false;  // false: the model on y; the rest is then not read
  return_errors tails = return_errors::normal;
  bool leverage = false;
  return_mean mean = return_mean::none;
  arma::mat regressors;                      // T x q, the table's columns; none: no columns
  std::vector<std::string> regressor_names;  // one a column
  std::vector<std::string> regressor_dates;  // one a row, or none: checked against the returns'
  returns_priors priors;
};

// "normal" or "t"; "none", "constant" or "ar1" .. "ar10". Throw refusal
// (svmh:badModel) naming the option `what` and the words it takes.
[[nodiscard]] return_errors tails_named(const std::string& name, const std::string& what);
[[nodiscard]] return_mean mean_named(const std::string& name, const std::string& what);
[[nodiscard]] const char* tails_name(return_errors tails);
[[nodiscard]] const char* mean_name(return_mean mean);

// The draws' columns: phi, mu, sigma, and for a model on the returns nu
// (Student-t errors), rho (leverage), then beta_0, beta_1, ... one a column
// of x_t (the constant, the previous returns, the regressors). Throws only
// std::bad_alloc.
[[nodiscard]] std::vector<std::string> parameter_names(const model_spec& model);

// The priors and starts of a model on the returns, by name.
struct prior_spec {
  const char* name;    // as svmh_fit and svmh.fit name it
  const char* option;  // the tool's option
  double returns_priors::*member;
  double default_value;
  const char* meaning;  // one line
};

constexpr prior_spec prior_row(const char* name, const char* option, double returns_priors::*member,
                               const char* meaning) {
  return {name, option, member, returns_priors{}.*member, meaning};
}

inline constexpr prior_spec prior_table[] = {
    prior_row("nu_rate", "--nu-rate", &returns_priors::nu_rate,
              "rate of the exponential prior on nu - 2 (> 0)"),
    prior_row("nu_init", "--nu-init", &returns_priors::nu_init, "starting nu (> 2)"),
    prior_row("rho_a", "--rho-a", &returns_priors::rho_a,
              "first Beta shape of the prior on (rho+1)/2 (> 0)"),
    prior_row("rho_b", "--rho-b", &returns_priors::rho_b, "second Beta shape of that prior (> 0)"),
    prior_row("rho_init", "--rho-init", &returns_priors::rho_init, "starting rho, in (-1, 1)"),
    prior_row("beta_mean", "--beta-mean", &returns_priors::beta_mean, "prior mean of each beta_j"),
    prior_row("beta_var", "--beta-var", &returns_priors::beta_var,
              "prior variance of each beta_j (> 0)"),
};

constexpr std::size_t n_priors = sizeof prior_table / sizeof prior_table[0];

// The choices of every model past the settings and the priors: the law of
// sigma2, its B, the law of h_0, and the parameters held at values of the
// user's. A held
// parameter keeps its column in the draws, its value in every row, so that
// the tables, forecasts and readers of a model are the same with it held.
struct choice_spec {
  const char* name;    // as svmh_fit and svmh.fit name it
  const char* option;  // the tool's option
  const char* value;   // the tool's value, as --help shows it
  const char* default_word;
  const char* meaning;  // one line
};

inline constexpr choice_spec choice_table[] = {
    {"sigma2_prior", "--sigma2-prior", "inverse_gamma|gamma", "inverse_gamma",
     "the law of sigma2: inverse_gamma, 1/sigma2 ~ Gamma(sigma2_shape, rate sigma2_rate), or "
     "gamma, sigma2 ~ Gamma(1/2, rate 1/(2 sigma2_B)), under which sigma is half-normal of "
     "scale sqrt(sigma2_B)"},
    {"sigma2_B", "--sigma2-B", "X", "1",
     "B of the gamma law of sigma2, its mean (> 0; with sigma2_prior gamma)"},
    {"h0_scale", "--h0-scale", "X", "stationary",
     "the law of h_0, the first day's log-volatility: N(mu, h0_scale sigma2) (> 0); by default "
     "the stationary N(mu, sigma2 / (1 - phi^2))"},
    {"fix", "--fix", "NAME=X,...", "none",
     "parameters held at values, e.g. mu=0,phi=0.98: mu; phi in (0, 1); sigma > 0; nu > 2 (t "
     "tails); rho in (-1, 1) (leverage). Each starts there, no step moves it, and its column "
     "of the draws holds the value"},
};

constexpr std::size_t n_choices = sizeof choice_table / sizeof choice_table[0];

}  // namespace svmh

#endif
