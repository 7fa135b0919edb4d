// svmh_library's operations on chains: the effective sample size of the mean,
// R-hat with the bulk and tail effective sample sizes, and the summary's rows
// and table, each the analysis layer's, as the tool and the Python package
// compute them.

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/chain_diagnostics.h>
#include <svmh/draws_summary.h>
#include "library_arrays.h"
#include "library_operations.h"
#include "library_request.h"

namespace svmh {

namespace {

// N x M draws, a column a chain.
std::vector<std::vector<double>> chains_of(const mxArray* a, const char* operation) {
  if (!real_full_double(a)) {
    refuse(std::string("'") + operation +
           "' takes the N x M draws, a column a chain, real and full");
  }
  const std::size_t n = mxGetM(a);
  const std::size_t m = mxGetN(a);
  const double* data = mxGetPr(a);
  std::vector<std::vector<double>> chains;
  for (std::size_t c = 0; c < m; ++c) {
    chains.emplace_back(data + c * n, data + (c + 1) * n);
  }
  return chains;
}

// A cell of M matrices of n rows and `columns` columns each (columns < 0: any
// one number for all), as the chains' matrices.
std::vector<arma::mat> matrices_of(const mxArray* a, const char* name, long columns) {
  if (a == nullptr || !mxIsCell(a)) {
    refuse(std::string(name) + " must be a cell of one matrix a chain");
  }
  std::vector<arma::mat> out;
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const mxArray* m = mxGetCell(a, static_cast<mwIndex>(i));
    const bool empty = m == nullptr || mxGetNumberOfElements(m) == 0;
    if (!empty && !real_full_double(m)) {
      refuse(std::string(name) + " must hold real, full matrices");
    }
    const arma::uword rows = empty ? 0 : mxGetM(m);
    const arma::uword cols = empty ? 0 : mxGetN(m);
    if (empty) {
      out.emplace_back(0, 0);
    } else {
      out.emplace_back(mxGetPr(m), rows, cols);
    }
    if (columns >= 0 && out.back().n_cols != static_cast<arma::uword>(columns) &&
        !(empty && columns == 0)) {
      refuse(std::string(name) + " must have " + std::to_string(columns) +
             " columns in each chain");
    }
  }
  return out;
}

// The 1-based times of the rows of h, in the order given (the Octave function
// has checked them against T).
std::vector<arma::uword> summary_times_of(const mxArray* a) {
  if (!real_full_double(a) && mxGetNumberOfElements(a) != 0) {
    refuse("the times must be real numbers");
  }
  std::vector<arma::uword> times;
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const double t = mxGetPr(a)[i];
    if (!(t >= 1 && t <= 4294967295.0 && t == static_cast<double>(static_cast<arma::uword>(t)))) {
      refuse("the times must be whole numbers >= 1");
    }
    times.push_back(static_cast<arma::uword>(t) - 1);
  }
  return times;
}

mxArray* rows_array(const std::vector<summary_row>& rows) {
  static const char* fields[] = {"name", "mean", "sd",   "q05",      "q50",     "q95",
                                 "ess",  "mcse", "rhat", "ess_bulk", "ess_tail"};
  mxArray* s = mxCreateStructMatrix(1, rows.size(), 11, fields);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const summary_row& r = rows[i];
    const double values[] = {r.mean,
                             r.sd,
                             r.q05,
                             r.q50,
                             r.q95,
                             r.ess,
                             r.mcse,
                             r.diagnostics.rhat,
                             r.diagnostics.ess_bulk,
                             r.diagnostics.ess_tail};
    const auto at = static_cast<mwIndex>(i);
    mxSetField(s, at, fields[0], text_array(r.name));
    for (int f = 1; f < 11; ++f) {
      mxSetField(s, at, fields[f], mxCreateDoubleScalar(values[f - 1]));
    }
  }
  return s;
}

}  // namespace

// e = svmh_library('ess', chains): the effective sample size of the mean.
void ess_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'ess' takes the N x M draws, a column a chain");
  }
  plhs[0] = mxCreateDoubleScalar(ess_mean(chains_of(prhs[1], "ess")));
}

// [rhat, ess_bulk, ess_tail] = svmh_library('diagnostics', chains)
void diagnostics_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'diagnostics' takes the N x M draws, a column a chain");
  }
  const chain_diagnostics d = diagnose_chains(chains_of(prhs[1], "diagnostics"));
  const double values[] = {d.rhat, d.ess_bulk, d.ess_tail};
  for (int i = 0; i < (nlhs < 1 ? 1 : nlhs); ++i) {
    plhs[i] = mxCreateDoubleScalar(values[i]);
  }
}

// times = svmh_library('summary_times', T): the summary's times by default,
// the first, middle and last, counted from 1 (a column).
void summary_times_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'summary_times' takes the series' length T");
  }
  const double T = scalar_of(prhs[1], "T");
  if (!(T >= 0 && T <= 9007199254740992.0 &&
        T == static_cast<double>(static_cast<arma::uword>(T)))) {
    refuse("'summary_times': T must be a whole number >= 0");
  }
  std::vector<double> times;
  for (const arma::uword t : summary_times(static_cast<arma::uword>(T))) {
    times.push_back(static_cast<double>(t + 1));
  }
  plhs[0] = column_array(times);
}

// [rows, table, low_ess, high_rhat] =
//     svmh_library('summary', params, columns, times, names, choices):
// choices a fit's ({name, value, ...}), whose held parameters get no warning; params a cell of each
// chain's n x P draws (phi, mu, sigma, or the parameters `names` gives, a column each); columns a
// cell of each chain's n x J draws of h at the 1-based `times` (J of them, which name the rows
// vol(t)).
namespace {

// The names of the parameters a fit's choices ({name, value, ...}, as
// svmh_fit keeps them) hold, read as the fit read them.
std::vector<std::string> held_of_choices(const mxArray* choices) {
  sampler_settings settings;
  model_spec model;
  set_chain_choices(choices, settings, &model);
  return held_parameter_names(settings.held);
}

}  // namespace

void summary_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 4 || nrhs > 6) {
    refuse(
        "'summary' takes the chains' parameter draws, their columns of h, the times and "
        "(optionally) the parameters' names and the names of those held at a value");
  }
  std::vector<std::string> names = {"phi", "mu", "sigma"};
  if (nrhs >= 5) {
    names = texts_of(prhs[4], "the parameters' names");
    if (names.size() < 3) {
      refuse("the parameters' names must name phi, mu, sigma and any further columns");
    }
  }
  const std::vector<arma::mat> params =
      matrices_of(prhs[1], "the parameter draws", static_cast<long>(names.size()));
  if (params.empty()) {
    refuse("the parameter draws must hold at least one chain");
  }
  const std::vector<arma::uword> times = summary_times_of(prhs[3]);
  const std::vector<arma::mat> columns =
      matrices_of(prhs[2], "the columns of h", static_cast<long>(times.size()));
  if (columns.size() != params.size()) {
    refuse("the columns of h must have a matrix for each chain's parameter draws");
  }
  // The columns of h may be of fewer draws than the parameters (thinned
  // paths), as many in every chain.
  for (std::size_t c = 0; c < params.size(); ++c) {
    if (params[c].n_rows != params[0].n_rows ||
        (!times.empty() && columns[c].n_rows != columns[0].n_rows)) {
      refuse("every chain must have one number of draws, and of rows of h");
    }
  }
  std::vector<arma::mat> path_columns = columns;
  for (arma::mat& c : path_columns) {
    if (times.empty()) {
      c.set_size(params[0].n_rows, 0);
    }
  }
  const std::vector<summary_row> rows = summarize_chain_draws(params, path_columns, times, names);
  const summary_warnings w =
      warnings_of(rows, nrhs == 6 ? held_of_choices(prhs[5]) : std::vector<std::string>{});
  mxArray* outputs[] = {rows_array(rows), text_array(summary_rows_text(rows)),
                        text_array(w.low_ess), text_array(w.high_rhat)};
  for (int i = 0; i < 4; ++i) {
    if (i < (nlhs < 1 ? 1 : nlhs)) {
      plhs[i] = outputs[i];
    } else {
      mxDestroyArray(outputs[i]);
    }
  }
}

}  // namespace svmh
