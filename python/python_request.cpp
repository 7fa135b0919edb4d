/*
 * Builds a fit request by laying a dict's entries over the library's defaults; the optional
 * entries keep the default when None or, where presence is tested, left out. Plain fields are read
 * first, then the named settings, and held values last. The library's setters hand back a problem
 * instead of throwing, and the first one found ends the reading as a refusal, which reaches Python
 * as InputError.
 */
#include "python_request.h"

#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/parameter_choices.h>
#include <svmh/error_ids.h>
#include <svmh/refusal.h>
#include <svmh/risk_measures.h>
#include "python_returns.h"

namespace svmh {

namespace py = pybind11;

fit_request request_of_dict(const py::dict& d) {
  fit_request r = default_fit_request();
  r.input = series_kind_named(d["input"].cast<std::string>(), option_style::keyword);
  r.scale = d["scale"].cast<double>();
  r.controls.n_iter = d["iter"].cast<int32_t>();
  r.controls.n_burn = d["burn"].cast<int32_t>();
  r.controls.n_thin = d["thin"].cast<int32_t>();
  r.controls.seed = d["seed"].cast<int32_t>();
  r.chains = d["chains"].cast<int32_t>();
  if (!d["threads"].is_none()) {
    r.threads = d["threads"].cast<int32_t>();
  }
  if (!d["kernel"].is_none()) {
    r.kernel = kernel_named(d["kernel"].cast<std::string>(), option_style::keyword);
  }
  if (!d["model"].is_none()) {
    r.model = choice_of(d["model"].cast<py::dict>());
  }
  r.horizon = d["horizon"].cast<int32_t>();
  // thin_paths stands for its group: once it is present, paths and keep are read untested, so a
  // dict with one must hold all three.
  if (d.contains("thin_paths")) {
    r.kept.thin_paths = d["thin_paths"].cast<int32_t>();
    r.kept.paths = path_keeping_named(d["paths"].cast<std::string>(), option_style::keyword);
    if (const auto problem =
            set_kept_words(r.kept, d["keep"].cast<std::string>(), option_style::keyword)) {
      throw refusal_of(*problem);
    }
  }
  if (d.contains("risk_levels") && !d["risk_levels"].is_none()) {
    r.risk_levels = d["risk_levels"].cast<std::vector<double>>();
    // A std::invalid_argument from the check leaves here under the one identifier bad_argument,
    // with its message kept.
    try {
      check_risk_levels(r.risk_levels, "risk_levels");
    } catch (const std::invalid_argument& e) {
      throw refusal(ids::bad_argument, e.what());
    }
  }
  // Pairs are applied in list order and a repeated name is not merged: (x, 1) then (x, 2) calls
  // the setter twice, with 1 and then 2.
  for (const auto& [name, value] :
       d["values"].cast<std::vector<std::pair<std::string, double>>>()) {
    if (const auto problem = set_named_value(r, name, value, option_style::keyword)) {
      throw refusal_of(*problem);
    }
  }
  if (d.contains("sigma2_prior") && !d["sigma2_prior"].is_none()) {
    if (const auto problem = set_named_choice(r, "sigma2_prior",
                                              d["sigma2_prior"].cast<std::string>(),
                                              option_style::keyword)) {
      throw refusal_of(*problem);
    }
  }
  if (d.contains("fix")) {
    for (const auto& [name, value] : d["fix"].cast<std::vector<std::pair<std::string, double>>>()) {
      if (const auto problem = set_held_value(r, name, value, option_style::keyword)) {
        throw refusal_of(*problem);
      }
    }
  }
  return r;
}

}  // namespace svmh
