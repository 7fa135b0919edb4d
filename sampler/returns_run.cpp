#include <svmh/returns_model.h>

#include <optional>

#include "chain_loop.h"
#include "path_storage.h"
#include "returns_iteration.h"

namespace svmh {

namespace {

// The parameters past phi, mu and sigma, in the columns after them.
void store_returns_parameters(const returns_model& model, const returns_state& rs, arma::uword row,
                              arma::mat& param_draws) {
  arma::uword column = 3;
  if (model.errors == return_errors::student_t) {
    param_draws(row, column++) = rs.nu;
  }
  if (model.leverage) {
    param_draws(row, column++) = rs.rho;
  }
  for (arma::uword j = 0; j < rs.beta.n_elem; ++j) {
    param_draws(row, column++) = rs.beta(j);
  }
}

}  // namespace

std::vector<std::string> returns_parameter_names(const returns_model& model) {
  std::vector<std::string> names = {"phi", "mu", "sigma"};
  if (model.errors == return_errors::student_t) {
    names.emplace_back("nu");
  }
  if (model.leverage) {
    names.emplace_back("rho");
  }
  for (arma::uword j = 0; j < model.regressors.n_cols; ++j) {
    names.push_back("beta_" + std::to_string(j));
  }
  return names;
}

sampler_result run_returns_sampler(const arma::vec& r, const returns_model& model,
                                   sampler_settings settings, run_controls controls, text_sink sink,
                                   iteration_hook hook) {
  const int32_t T = series_length(r);
  // A negative count becomes a huge size here, which Armadillo refuses.
  const auto rows = static_cast<arma::uword>(compute_n_keep(controls));
  const auto columns = static_cast<arma::uword>(returns_parameter_names(model).size());
  sampler_result result{arma::mat(rows, columns, arma::fill::zeros),
                        arma::mat(rows, static_cast<arma::uword>(T), arma::fill::zeros)};
  path_block block = make_path_block(static_cast<arma::uword>(T));
  // Made from the starting path, and read by the store after each stored iteration.
  std::optional<returns_chain_state> chain;
  auto make_step = [&](const arma::vec& h) {
    chain.emplace(make_returns_chain_state(r, model, h));
    return [&](model_state& state, stream& chain_rng, const iteration_hook& poll) {
      run_returns_iteration(r, model, settings, state, *chain, chain_rng, poll);
    };
  };
  run_chain(T, settings, controls, sink, hook, make_step,
            [&](arma::uword row, const model_state& state) {
              store_parameters(state, row, result.param_draws);
              store_returns_parameters(model, chain->returns, row, result.param_draws);
              store_path(state.h, row, block, result.path_draws);
            });
  flush_path_block(block, result.path_draws);
  return result;
}

}  // namespace svmh
