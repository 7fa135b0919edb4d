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

#include <svmh/draws_output.h>
#include <svmh/input_check.h>
#include <svmh/sampler.h>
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
  arma::vec y;
  try {
    o = parse_options(static_cast<int>(argv.size()), argv.data());
    if (o.help) {
      usage_text();
      return 0;
    }
    y = series_for_run(series, "series", o).y;
  } catch (const std::invalid_argument&) {
    return 0;
  }
  if (check_run_inputs(y, o.settings, o.controls)) {
    return 0;
  }
  const long long work =
      static_cast<long long>(o.controls.n_iter) * static_cast<long long>(y.n_elem);
  if (work > max_work || compute_n_keep(o.controls) * static_cast<long long>(y.n_elem) > max_work) {
    return 0;
  }
  auto quiet = [](const char*) {};
  try {
    const sampler_result r = run_sampler(y, o.settings, o.controls, text_sink_to(quiet));
    // Every table the run writes starts with its header line, whatever the draws.
    const std::string header = path_header(r.path_draws.n_cols);
    if (draws_csv("phi,mu,sigma", r.param_draws).rfind("phi,mu,sigma\n", 0) != 0 ||
        draws_csv(header, r.path_draws).rfind(header + "\n", 0) != 0) {
      std::abort();
    }
  } catch (const std::exception&) {
    // The index error of a one-point series and the phi guard end runs by design.
  }
  return 0;
}
