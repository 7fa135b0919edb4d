// svmh_library's chains on y: the block kernel's with its path step on
// threads of the caller's choice and either kernel's with the choices the
// ten slots cannot hold, and the threads of each chain of a run:
// the sampler modules keep their six inputs, so a chain given threads runs
// here, read and checked as the module reads and checks it.

#include <cstdint>
#include <exception>
#include <string>

#include <svmh/chain_outputs.h>
#include <svmh/run_failure.h>
#include <svmh/run_health.h>
#include <svmh/sampler.h>
#include "gateway_inputs.h"
#include "library_arrays.h"
#include "library_operations.h"
#include "library_request.h"
#include "library_returns.h"

namespace svmh {

namespace {

// One chain on y of `kernel`: y, the settings, n_iter, n_burn, n_thin, the
// seed, the threads and, if given, the choices (set_chain_choices), read and
// checked as the modules read and check their six inputs.
void run_y_chain(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], chain_kernel kernel) {
  if (nrhs != 8 && nrhs != 9) {
    refuse(std::string("'") + (kernel == chain_kernel::block ? "block_chain" : "single_chain") +
           "' takes y, the settings, n_iter, n_burn, n_thin, the seed, the threads and, if "
           "given, the choices");
  }
  gateway_inputs in;
  if (const auto problem = read_gateway_inputs(nlhs, 6, prhs + 1, in)) {
    throw operation_error{problem->id, problem->message};
  }
  in.controls.threads = threads_of(prhs[7]);
  if (nrhs == 9) {
    set_chain_choices(prhs[8], in.settings, nullptr);
  }
  const int32_t T = series_length(in.y);
  plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(in.n_keep), 3, mxREAL);
  // Over the host's zero-filled, column-major arrays: nothing is copied.
  const auto rows = static_cast<arma::uword>(in.n_keep);
  arma::mat params(mxGetPr(plhs[0]), rows, 3, false, true);
  arma::mat paths;
  if (nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(static_cast<mwSize>(in.n_keep), static_cast<mwSize>(T), mxREAL);
    if (rows > 0 && T > 0) {
      paths = arma::mat(mxGetPr(plhs[1]), rows, static_cast<arma::uword>(T), false, true);
    } else {
      paths.zeros(rows, static_cast<arma::uword>(T));
    }
  }
  run_on_host_console([&](text_sink sink, iteration_hook hook) {
    return run_sampler_into(in.y, in.settings, in.controls, sink, hook, params,
                            nlhs >= 2 ? &paths : nullptr, kernel);
  });
}

}  // namespace

// [param_draws, path_draws] = svmh_library('block_chain', y, settings,
// n_iter, n_burn, n_thin, seed, threads[, choices]): svmh_block's chain, its
// path step on `threads` threads; its draws, refusals, progress and Ctrl-C
// are svmh_block's for any threads. The choices (fix, sigma2_prior, ...: a
// cell of names and values as svmh_fit takes them) set what the ten slots
// cannot hold.
void block_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  run_y_chain(nlhs, plhs, nrhs, prhs, chain_kernel::block);
}

// [param_draws, path_draws] = svmh_library('single_chain', y, settings,
// n_iter, n_burn, n_thin, seed, threads[, choices]): svmh's chain, with the
// choices as 'block_chain' takes them (its sweep takes no threads).
void single_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  run_y_chain(nlhs, plhs, nrhs, prhs, chain_kernel::single);
}

// n = svmh_library('path_threads', threads, chains): the threads of each
// chain's path step when `chains` chains run side by side on `threads`.
void path_threads_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'path_threads' takes the threads and the chains side by side");
  }
  const int32_t threads = threads_of(prhs[1]);
  const int32_t chains = int32_of(prhs[2], "the chains", 1);
  plhs[0] = mxCreateDoubleScalar(path_threads_of_chains(threads, chains));
}

}  // namespace svmh
