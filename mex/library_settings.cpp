// svmh_library's operations on a run's settings: their check as the run's
// check makes it, mu_init from a series and the chains' seeds, so that
// svmh_settings and svmh_fit compute none of them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/error_ids.h>
#include <svmh/fit_options.h>
#include <svmh/fit_request.h>
#include <svmh/input_check.h>
#include <svmh/refusal.h>
#include <svmh/starting_values.h>
#include "library_arrays.h"
#include "library_operations.h"

namespace svmh {

// svmh_library('check_setting', slot, v): slot counted from 1; refuses a value
// the run's check would refuse (svmh:badSetting, svmh:nonFiniteSetting), with
// its message; the series' length is not known here.
void check_setting_operation(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'check_setting' takes a slot (1 to 10) and a value");
  }
  const int32_t slot = int32_of(prhs[1], "the slot", 1);
  const double v = scalar_of(prhs[2], "the value");
  if (const auto problem = check_setting(slot - 1, v, 0)) {
    throw operation_error{problem->id, problem->message};
  }
}

// svmh_library('check_fit_count', name, v, shown): a count of the fit
// (chains, threads, horizon) as the library checks it, the refusal naming
// it `shown` ('name' quoted when not given); svmh:badArgument.
void check_fit_count_operation(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3 && nrhs != 4) {
    refuse("'check_fit_count' takes the count's name, its value and the name shown");
  }
  const std::string name = text_of(prhs[1], "the count's name");
  if (fit_option_named(name) == nullptr || fit_option_named(name)->most == nullptr) {
    refuse("'" + name + "' is no count of a fit: chains, threads or horizon");
  }
  const std::string shown = nrhs == 4 ? text_of(prhs[3], "the name shown") : "'" + name + "'";
  const mxArray* v = prhs[2];
  const bool number =
      mxIsNumeric(v) && !mxIsComplex(v) && !mxIsSparse(v) && mxGetNumberOfElements(v) == 1;
  if (const auto p = check_fit_count_as(
          name, shown, number ? std::optional<double>(mxGetScalar(v)) : std::nullopt)) {
    throw operation_error{p->id, p->message};
  }
}

// s = svmh_library('settings_by_name', values, y): the ten slots (a row)
// from the settings by name in values ({name, value, ...}; phi_init sets
// phi01_init to (phi_init + 1)/2), the defaults elsewhere, mu_init from the
// series y ([]: none) unless given; the library's refusals (svmh:unknownSetting,
// svmh:badSetting, svmh:nonFiniteSetting, svmh:badSeries).
void settings_by_name_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'settings_by_name' takes a cell of names and values and the series y (or [])");
  }
  if (!mxIsCell(prhs[1]) || mxGetNumberOfElements(prhs[1]) % 2 != 0) {
    refuse("the settings come as a cell of names and values, in pairs");
  }
  std::vector<std::pair<std::string, double>> values;
  for (std::size_t i = 0; i + 1 < mxGetNumberOfElements(prhs[1]); i += 2) {
    const mxArray* name = mxGetCell(prhs[1], i);
    const mxArray* value = mxGetCell(prhs[1], i + 1);
    if (name == nullptr || !mxIsChar(name)) {
      refuse("argument " + std::to_string(i + 1) + " must be a setting name");
    }
    const std::string n = text_of(name, "a setting's name");
    if (value == nullptr || !mxIsNumeric(value) || mxIsComplex(value) ||
        mxGetNumberOfElements(value) != 1) {
      throw operation_error{ids::bad_setting, n + " must be a finite real number"};
    }
    values.emplace_back(n, mxGetScalar(value));
  }
  arma::vec y;
  const bool series = mxGetNumberOfElements(prhs[2]) > 0;
  if (series) {
    if (!mxIsNumeric(prhs[2]) || mxIsComplex(prhs[2])) {
      throw operation_error{ids::bad_series, "the series y must be a non-empty real vector"};
    }
    y = vector_of(prhs[2], "y");
  }
  sampler_settings s;
  try {
    s = settings_by_name(values, series ? &y : nullptr, option_style::quoted);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  std::vector<double> slots;
  for (int i = 0; i < n_settings; ++i) {
    slots.push_back(setting_slot(s, i));
  }
  plhs[0] = row_array(slots);
}

// m = svmh_library('mu_init_from_series', y, k): the level the model gives y,
// mean(y) less E[log chi-square(k)].
void mu_init_from_series_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'mu_init_from_series' takes the series y and k");
  }
  const arma::vec y = vector_of(prhs[1], "y");
  if (y.n_elem == 0 || !y.is_finite()) {
    refuse("y must be a non-empty series of finite values");
  }
  const double k = scalar_of(prhs[2], "k");
  if (!(k > 0 && std::isfinite(k))) {
    refuse("k must be a finite number > 0");
  }
  plhs[0] = mxCreateDoubleScalar(mu_init_from_series(y, k));
}

// seeds = svmh_library('chain_seeds', seed, chains): chain i with seed + i - 1,
// a row; refused when they leave the 32-bit range.
void chain_seeds_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'chain_seeds' takes the first seed and the number of chains");
  }
  const int32_t seed = int32_of(prhs[1], "the seed", std::numeric_limits<int32_t>::min());
  const int32_t chains = int32_of(prhs[2], "the number of chains", 1);
  std::vector<double> seeds;
  try {
    for (const int32_t s : chain_seeds(seed, chains)) {
      seeds.push_back(s);
    }
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
  plhs[0] = row_array(seeds);
}

}  // namespace svmh
