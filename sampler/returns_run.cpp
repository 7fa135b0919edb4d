/*
 * Runs a whole chain on a model of the returns and passes on each stored draw, either into result
 * matrices or to a consumer's callback. Both ways share one driver, which gives the generic chain
 * loop a step and a store function. After each iteration the step copies nu, rho and beta into the
 * model state, where the store finds them. The column layout phi, mu, sigma, then nu, rho and the
 * betas as far as the model has them, is written out in several functions here, which must change
 * together.
 */
#include <svmh/returns_model.h>

#include <optional>

#include "chain_loop.h"
#include "path_storage.h"
#include "returns_iteration.h"

namespace svmh {

namespace {

// The parameters past phi, mu and sigma, as the draws' columns after them.
void set_extra_parameters(const returns_model& model, const returns_state& rs, arma::vec& out) {
  // Advances past a parameter only if the model has it: with leverage but normal errors, rho takes
  // column 0 here, which is column 3 of the draws.
  arma::uword column = 0;
  if (model.errors == return_errors::student_t) {
    out(column++) = rs.nu;
  }
  if (model.leverage) {
    out(column++) = rs.rho;
  }
  for (arma::uword j = 0; j < rs.beta.n_elem; ++j) {
    out(column++) = rs.beta(j);
  }
}

// The run on the returns, each stored draw to `store(row, state)`.
template <typename Store>
run_health run_on_returns(const arma::vec& r, const returns_model& model,
                          const sampler_settings& settings, const run_controls& controls,
                          text_sink sink, iteration_hook hook, Store&& store) {
  // The 3 are phi, mu and sigma, stored separately. Student-t errors, leverage and two regressors
  // give 7 names, hence 4 extra parameters.
  const auto extra = static_cast<arma::uword>(returns_parameter_names(model).size() - 3);
  // Made from the starting path, and read by the store after each stored iteration.
  std::optional<returns_chain_state> chain;
  // The chain state can be made only once a starting path h exists, hence the optional outside,
  // filled here. The step returned refers to it, as does the store below, so it must outlive the
  // call of run_chain.
  auto make_step = [&](const arma::vec& h) {
    chain.emplace(make_returns_chain_state(r, model, h, path_block_length, controls.threads));
    return [&](model_state& state, stream& chain_rng, const iteration_hook& poll) {
      // Sized at the first iteration; later ones find the right size and write over the old
      // values.
      if (state.extra_parameters.n_elem != extra) {
        state.extra_parameters.zeros(extra);
      }
      run_returns_iteration(r, model, settings, state, *chain, chain_rng, poll);
      set_extra_parameters(model, chain->returns, state.extra_parameters);
    };
  };
  // The scales are copied at the stored draws alone, into a vector that keeps
  // its room from one to the next.
  const bool scaled = model.errors == return_errors::student_t;
  auto store_with_scales = [&](arma::uword row, model_state& state) {
    if (scaled) {
      // Done ahead of the store, so that what it is handed holds the scales of this very draw.
      state.scales = chain->returns.scales;
    }
    store(row, static_cast<const model_state&>(state));
  };
  return run_chain(series_length(r), settings, controls, sink, hook, make_step, store_with_scales);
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

// Reads back the layout of returns_parameter_names. The matrix carries no names, so errors and
// leverage must be those of the model that produced the draws.
draw_parameters parameters_of_draw(const arma::mat& param_draws, arma::uword i,
                                   return_errors errors, bool leverage) {
  draw_parameters d{param_draws(i, 0), param_draws(i, 1), param_draws(i, 2)};
  arma::uword column = 3;
  if (errors == return_errors::student_t) {
    d.nu = param_draws(i, column++);
  }
  if (leverage) {
    d.rho = param_draws(i, column++);
  }
  // The first column after the optional ones: 3 with neither nu nor rho, 4 with one of them, 5
  // with both.
  d.first_beta = column;
  return d;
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
  // Paths go through this block on their way to the result matrix, which is why a flush follows
  // the run.
  path_block block = make_path_block(static_cast<arma::uword>(T));
  run_on_returns(r, model, settings, controls, sink, hook,
                 [&](arma::uword row, const model_state& state) {
                   store_parameters(state, row, result.param_draws);
                   for (arma::uword j = 0; j < state.extra_parameters.n_elem; ++j) {
                     result.param_draws(row, 3 + j) = state.extra_parameters(j);
                   }
                   store_path(state.h, row, block, result.path_draws);
                 });
  // Rows may still be waiting in the block when the chain ends; without this they would be absent
  // from path_draws.
  flush_path_block(block, result.path_draws);
  return result;
}

run_health run_returns_sampler_streamed(const arma::vec& r, const returns_model& model,
                                        sampler_settings settings, run_controls controls,
                                        text_sink sink, iteration_hook hook,
                                        draw_consumer consumer) {
  static_cast<void>(compute_n_keep(controls));  // refuses what has no 32-bit row count
  // No result matrix is allocated on this route: a draw lives in the chain's state, and the
  // consumer sees it by const reference during the call.
  return run_on_returns(r, model, settings, controls, sink, hook,
                        [&](arma::uword row, const model_state& state) {
                          if (consumer.take != nullptr) {
                            consumer.take(consumer.target, row, state);
                          }
                        });
}

}  // namespace svmh
