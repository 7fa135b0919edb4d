/*
 * Runs the sampler on the chi-square model and delivers its draws in one of three ways: in
 * matrices it allocates, in matrices the caller supplies, or one by one to a consumer. The first
 * allocates and then calls the second; the second and third hand the same step, built for the
 * chosen kernel, to the chain loop and differ in what they do with a stored draw. The number of
 * stored draws is worked out before the chain starts, so settings without a valid count are
 * refused up front.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <svmh/error_ids.h>
#include <svmh/run_error.h>
#include <svmh/sampler.h>
#include "chain_loop.h"
#include "iteration.h"
#include "path_storage.h"
#include "path_update.h"
#include "progress.h"
#include "streams.h"

namespace svmh {

int32_t compute_n_keep(const run_controls& controls) {
  if (controls.n_thin == 0) {
    throw run_error(ids::size_error, "compute_n_keep: n_thin is 0, so no iteration can be stored");
  }
  // Widened to 64 bits before the subtraction, which could overflow in 32: n_iter = 2000000000
  // with n_burn = -2000000000 spans 4000000000.
  const int64_t span = int64_t{controls.n_iter} - controls.n_burn;
  // Integer division drops an incomplete last interval: n_iter = 1000, n_burn = 305 and n_thin = 7
  // give 695 / 7 = 99. The count is negative when n_burn exceeds n_iter by at least a positive
  // n_thin.
  const int64_t n_keep = span / controls.n_thin;
  // The span's own bounds do not cover the quotient: a span of -2^31 with n_thin = -1 gives 2^31,
  // one more than an int32_t holds.
  if (span < std::numeric_limits<int32_t>::min() || span > std::numeric_limits<int32_t>::max() ||
      n_keep > std::numeric_limits<int32_t>::max()) {
    throw run_error(ids::size_error,
                    "compute_n_keep: n_iter - n_burn lies outside the 32-bit range");
  }
  return static_cast<int32_t>(n_keep);
}

sampler_result run_sampler(const arma::vec& y, sampler_settings settings, run_controls controls,
                           text_sink sink, iteration_hook hook, chain_kernel kernel) {
  const int32_t T = series_length(y);
  const int32_t n_keep = compute_n_keep(controls);
  // A negative count becomes a huge size here, which Armadillo refuses.
  const auto rows = static_cast<arma::uword>(n_keep);
  sampler_result result{arma::mat(rows, 3, arma::fill::zeros),
                        arma::mat(rows, static_cast<arma::uword>(T), arma::fill::zeros)};
  run_sampler_into(y, settings, controls, sink, hook, result.param_draws, &result.path_draws,
                   kernel);
  return result;
}

namespace {

void check_result_sizes(int32_t n_keep, int32_t T, const arma::mat& param_draws,
                        const arma::mat* path_draws) {
  const auto rows = static_cast<arma::uword>(n_keep);
  // The chain writes into these matrices by row and column, so their shape is settled before it
  // starts. The path matrix is optional, and a null pointer skips its part of the test.
  if (param_draws.n_rows != rows || param_draws.n_cols != 3 ||
      (path_draws != nullptr &&
       (path_draws->n_rows != rows || path_draws->n_cols != static_cast<arma::uword>(T)))) {
    throw run_error(ids::size_error,
                    "run_sampler_into: the result matrices must be n_keep x 3 and n_keep x T");
  }
}

// The kernel of a run on the chi-square model: its step, with the workspaces
// made for y and the starting path.
auto chi_square_step(const arma::vec& y, const sampler_settings& settings, chain_kernel kernel,
                     int32_t threads) {
  // Two stages, since the workspaces depend on the starting path: the outer function takes h and
  // returns the step itself. y and settings are captured by reference and must outlive the run,
  // while kernel and threads are copied.
  return [&y, &settings, kernel, threads](const arma::vec& h) {
    const bool single = kernel == chain_kernel::single;
    // Only the chosen kernel's workspace is built from the data; the other stays
    // default-constructed, and the step does not touch it.
    path_sweep_workspace sweep =
        single ? make_path_sweep_workspace(y, settings.k, h) : path_sweep_workspace{};
    block_iteration_workspace blocks =
        single ? block_iteration_workspace{}
               : make_block_iteration_workspace(y, settings.k, h, path_block_length, threads);
    // The workspaces move into the step, which owns them and keeps them from one iteration to the
    // next. It is mutable because the iterations change them in place.
    return [&y, &settings, single, sweep = std::move(sweep), blocks = std::move(blocks)](
               model_state& state, stream& chain_rng, const iteration_hook& hook) mutable {
      if (single) {
        run_iteration(y, settings, state, chain_rng, sweep, hook);
      } else {
        run_block_iteration(y, settings, state, chain_rng, blocks, hook);
      }
    };
  };
}

}  // namespace

run_health run_sampler_into(const arma::vec& y, sampler_settings settings, run_controls controls,
                            text_sink sink, iteration_hook hook, arma::mat& param_draws,
                            arma::mat* path_draws, chain_kernel kernel) {
  const int32_t T = series_length(y);
  check_result_sizes(compute_n_keep(controls), T, param_draws, path_draws);
  // Without a path matrix the block is made for 0 columns, and neither store_path nor the flush is
  // called on it.
  path_block block = make_path_block(path_draws != nullptr ? static_cast<arma::uword>(T) : 0);
  const run_health health = run_chain(T, settings, controls, sink, hook,
                                      chi_square_step(y, settings, kernel, controls.threads),
                                      [&](arma::uword row, const model_state& state) {
                                        store_parameters(state, row, param_draws);
                                        // The parameters are stored on every call, the paths only
                                        // on request, which spares a caller who wants the
                                        // parameters alone an n_keep x T matrix.
                                        if (path_draws != nullptr) {
                                          store_path(state.h, row, block, *path_draws);
                                        }
                                      });
  if (path_draws != nullptr) {
    // Writes out the rows that may still be in the block when the last draw has been stored.
    flush_path_block(block, *path_draws);
  }
  return health;
}

run_health run_sampler_streamed(const arma::vec& y, sampler_settings settings,
                                run_controls controls, text_sink sink, iteration_hook hook,
                                draw_consumer consumer, chain_kernel kernel) {
  static_cast<void>(compute_n_keep(controls));  // refuses what has no 32-bit row count
  // The draws go nowhere but to the consumer, which gets the row number and a const view of the
  // state; whatever it wants to keep it has to copy during the call.
  const run_health health =
      run_chain(series_length(y), settings, controls, sink, hook,
                chi_square_step(y, settings, kernel, controls.threads),
                [&](arma::uword row, const model_state& state) {
                  if (consumer.take != nullptr) {  // an empty consumer takes nothing
                    consumer.take(consumer.target, row, state);
                  }
                });
  return health;
}

}  // namespace svmh
