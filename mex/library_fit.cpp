// svmh_library's fit: svmh_fit's request made ready and run by the library,
// its chains side by side in threads, their progress in the console,
// Ctrl-C stopping every chain; and the request made ready alone, for chains
// run on worker processes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/error_ids.h>
#include <svmh/fit_request.h>
#include <svmh/refusal.h>
#include <svmh/run_failure.h>
#include <svmh/run_progress.h>
#include "library_arrays.h"
#include "library_operations.h"
#include "library_request.h"

namespace svmh {

namespace {

// Octave copies the output arrays on return, so at its peak it holds them twice.
#ifdef HAVE_OCTAVE
constexpr double host_output_copies = 2;
#else
constexpr double host_output_copies = 1;
#endif

// The series as given: a real vector (NaN a missing day of a model on the
// returns), and its dates: {} or one text a value.
arma::vec data_of(const mxArray* a) {
  if (!real_full_double(a) || (mxGetM(a) != 1 && mxGetN(a) != 1) || mxGetNumberOfElements(a) == 0) {
    throw operation_error{ids::bad_series, "the data must be a non-empty real vector"};
  }
  return vector_of(a, "the data");
}

prepared_fit prepared_of(const mxArray* const prhs[]) {
  const arma::vec data = data_of(prhs[1]);
  const std::vector<std::string> dates = mxGetNumberOfElements(prhs[2]) == 0
                                             ? std::vector<std::string>{}
                                             : texts_of(prhs[2], "the dates");
  const fit_request request = request_of(prhs[3]);
  try {
    return prepare_fit(request, data, dates, option_style::quoted);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
}

mxArray* column_of(const arma::vec& v) {
  return column_array(std::vector<double>(v.begin(), v.end()));
}

// What the fit runs on, as both operations give it.
std::vector<std::pair<const char*, mxArray*>> prepared_fields(const prepared_fit& f) {
  std::vector<double> slots, seeds;
  for (int i = 0; i < n_settings; ++i) {
    slots.push_back(setting_slot(f.request.settings, i));
  }
  seeds.assign(f.seeds.begin(), f.seeds.end());
  return {
      {"seeds", row_array(seeds)},
      {"settings", row_array(slots)},
      {"y", column_of(f.y)},
      {"returns", f.request.input == series_kind::y ? mxCreateDoubleMatrix(0, 0, mxREAL)
                                                    : column_of(f.returns)},
      {"series", column_of(chain_series(f))},
      {"kernel", text_array(kernel_name(kernel_of(f.request)))},
      {"threads", mxCreateDoubleScalar(f.request.controls.threads)},
      {"parameter_names", texts_array(f.parameter_names)},
      {"beta_terms", texts_array(f.design ? f.design->beta_terms : std::vector<std::string>{})}};
}

// The chains' parameter draws into the host's column-major array, chain after chain.
void copy_params(const std::vector<chain_draws>& chains, mxArray* out) {
  const std::size_t rows = mxGetM(out);
  double* to = mxGetPr(out);
  std::size_t at = 0;
  for (const chain_draws& c : chains) {
    for (arma::uword r = 0; r < c.params.n_rows; ++r, ++at) {
      for (arma::uword j = 0; j < c.params.n_cols; ++j) {
        to[j * rows + at] = c.params(r, j);
      }
    }
  }
}

}  // namespace

// f = svmh_library('prepare_fit', data, dates, request): the request made
// ready as 'fit' makes it, without running: seeds, settings, y, returns,
// series (what the chains run on), kernel, threads (each chain's path
// step's), parameter_names and beta_terms. For the chains of worker
// processes, which take the settings as slots and the choices of
// choice_table apart (set_chain_choices).
void prepare_fit_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'prepare_fit' takes the data, its dates and the request");
  }
  plhs[0] = struct_array(prepared_fields(prepared_of(prhs)));
}

// f = svmh_library('fit', data, dates, request, progress): the fit, its
// chains side by side in threads (as the request's threads allow), every
// chain's iterations done and the time left shown in the console (progress
// 0: nothing, 1: the first report's line and one at each quarter of the
// run, 2: one line redrawn)
// and Ctrl-C stopping every chain: prepare_fit's fields
// and param_draws (chains stacked, n_keep * chains x P), path_draws (the
// kept paths, kept_path_shape's rows a chain, chains stacked), chain (each
// parameter row's chain), path_chain (each path row's), last_h (h_T of
// every draw), h0 (h_1 of every draw with keep h0, else []) and scales (the
// kept paths' t scales with keep scales, else []). A state that stopped being
// finite warns svmh:nonFiniteDraws, chain by chain.
void fit_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 5) {
    refuse("'fit' takes the data, its dates, the request and the progress");
  }
  const prepared_fit f = prepared_of(prhs);
  const int32_t progress = int32_of(prhs[4], "the progress", 0);
  if (progress > 2) {
    refuse("the progress must be 0 (none), 1 (a few lines) or 2 (one line redrawn)");
  }
  const std::size_t n_keep = static_cast<std::size_t>(compute_n_keep(f.request.controls));
  const std::size_t rows = n_keep * f.seeds.size();
  const std::size_t T = chain_series(f).n_elem;
  const std::size_t columns = f.parameter_names.size();
  const auto [kept_rows, kept_cols] = kept_path_shape(f);
  const std::size_t path_rows = kept_rows * f.seeds.size();
  const bool scales = f.request.kept.scales;
  chain_outputs_plan plan;
  plan.hold_paths = true;  // as much as the host's arrays of the paths and scales
  plan.hold_scales = true;
  plan.keep_last_h = true;
  const double per_draw = static_cast<double>(rows) * static_cast<double>(columns + 3);
  const double per_path =
      static_cast<double>(path_rows) * static_cast<double>(kept_cols + (scales ? T : 0));
  const double copies = 8.0 * (per_draw + per_path) * (host_output_copies - 1);
  if (const auto problem = check_fit_memory(f, plan, copies)) {
    throw operation_error{problem->id, problem->message};
  }
  plan.hold_paths = false;
  plan.hold_scales = false;
  host_console console;
  mxArray* params = console.create_matrix(rows, columns);
  mxArray* paths = console.create_matrix(path_rows, kept_cols);
  mxArray* scale_draws = console.create_matrix(scales ? path_rows : 0, scales ? T : 0);
  plan.stacked_paths = path_rows > 0 && kept_cols > 0 ? mxGetPr(paths) : nullptr;
  plan.stacked_scales = scales && path_rows > 0 && T > 0 ? mxGetPr(scale_draws) : nullptr;
  plan.stacked_by_column = true;
  progress_console lines;
  lines.terminal = progress == 2;
  progress_report shown;
  if (progress > 0) {
    // On the host's thread, as run_fit reports.
    shown = [&](std::size_t done, std::size_t total, double seconds) {
      const std::string text = "svmh_fit: " + fit_progress_text(done, total, seconds);
      const std::string output = progress_output(lines, text, done, total);
      if (!output.empty()) {
        console.show(output.c_str());
        console.flush();
      }
    };
  }
  const chains_outcome run = run_fit(f, plan, shown, [&console] {
    console.poll();
    return false;
  });
  console.show(progress_end(lines).c_str());
  if (run.failure) {
    const input_problem named = describe_run_failure(run.failure);
    throw operation_error{named.id,
                          chain_prefix(run.chains.size(), run.failed_chain) + named.message};
  }
  for (const fit_warning& w : fit_warnings(f, run.chains, false, option_style::quoted)) {
    console.warn(w.id, w.text);
  }
  copy_params(run.chains, params);
  std::vector<double> chain, path_chain, last_h, h0;
  for (std::size_t i = 0; i < f.seeds.size(); ++i) {
    chain.insert(chain.end(), n_keep, static_cast<double>(i + 1));
    path_chain.insert(path_chain.end(), kept_rows, static_cast<double>(i + 1));
    last_h.insert(last_h.end(), run.chains[i].last_h.begin(), run.chains[i].last_h.end());
    h0.insert(h0.end(), run.chains[i].h0.begin(), run.chains[i].h0.end());
  }
  std::vector<std::pair<const char*, mxArray*>> fields = prepared_fields(f);
  fields.insert(fields.begin(),
                {{"param_draws", params},
                 {"path_draws", paths},
                 {"chain", column_array(chain)},
                 {"path_chain", column_array(path_chain)},
                 {"last_h", column_array(last_h)},
                 {"h0", f.request.kept.h0 ? column_array(h0) : mxCreateDoubleMatrix(0, 0, mxREAL)},
                 {"scales", scale_draws}});
  plhs[0] = struct_array(fields);
}

}  // namespace svmh
