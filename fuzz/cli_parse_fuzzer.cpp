// Feeds the svmh tool's argument and series parsing, as far as the y it
// runs on (tables, prices, log squares). The input is one argument per line,
// a line "--SERIES--", then the series text. Inputs that
// pass every check are also run when they are small enough to stay quick.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/draws_output.h>
#include <svmh/fit_request.h>
#include "options.h"
#include "run_series.h"

using namespace svmh;

namespace {

// The fuzzer's budget for one run of the sampler, in point updates.
constexpr long long max_work = 20000;

void split_input(const std::string& input, std::vector<std::string>& args, std::string& series) {
  const std::string marker = "\n--SERIES--\n";
  const auto cut = input.find(marker);
  const std::string arg_text = input.substr(0, cut);
  series = cut == std::string::npos ? "" : input.substr(cut + marker.size());
  std::string::size_type start = 0;
  while (start <= arg_text.size()) {
    const auto end = arg_text.find('\n', start);
    args.push_back(arg_text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"svmh"};
  std::string series;
  split_input(input, args, series);
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  cli_options o;
  prepared_fit f;
  try {
    o = parse_options(static_cast<int>(argv.size()), argv.data());
    if (o.help) {
      usage_text();
      return 0;
    }
    // A regressors' table names a file; the fuzzer feeds text alone.
    if (!o.regressors_path.empty()) {
      return 0;
    }
    f = prepared_for_run(o, series_for_run(series, "series", o));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const long long T = static_cast<long long>(chain_series(f).n_elem);
  const long long chains = static_cast<long long>(f.seeds.size());
  const long long work = chains * static_cast<long long>(f.request.controls.n_iter) * T;
  if (work > max_work || chains * compute_n_keep(f.request.controls) * T > max_work) {
    return 0;
  }
  chain_outputs_plan plan;
  plan.seeds = f.seeds;
  plan.threads = 1;
  plan.hold_paths = true;
  plan.horizon = f.request.horizon;
  try {
    const chains_outcome run = run_fit(f, plan, {});
    if (run.failure) {
      return 0;  // the index error of a one-point series and the phi guard end runs by design
    }
    // Every table the run writes starts with its header line, whatever the draws.
    std::string names;
    for (const std::string& n : f.parameter_names) {
      names += (names.empty() ? "" : ",") + n;
    }
    const std::string header = path_header(static_cast<arma::uword>(T));
    for (const chain_draws& c : run.chains) {
      if (draws_csv(names, c.params).rfind(names + "\n", 0) != 0 ||
          draws_csv(header, c.paths).rfind(header + "\n", 0) != 0) {
        std::abort();
      }
    }
    if (f.request.horizon > 0) {
      (void)forecast_of_fit(f, run.chains);
    }
  } catch (const std::exception&) {
    // A forecast the draws cannot make ends here by design.
  }
  return 0;
}
