// The models with leverage against those without, on the series with
// leverage data/sim_returns_leverage.csv and on the DAX's percent returns,
// each with a constant mean:
//
//   build/bin/svmh_bench --benchmark_filter=BM_Leverage
//
// BM_LeverageModels/S/M: effective draws per second of each parameter over a
// whole run (no paths stored, one core), medians over seeds 1001-1003, 25,000
// iterations, 5,000 burn-in, thin 1; and the time of an iteration. S: 0 the
// simulated series, 1 the DAX; M: 0 normal errors, 1 leverage, 2 t errors,
// 3 t errors with leverage.
// BM_LeverageExample: the README's t-and-leverage fit of the DAX at its
// defaults with 4 chains on 4 threads (the tool), its time, least bulk ESS
// and largest R-hat of the parameters.
// BM_LeverageRollOrigin/M: one origin of a DAX roll (day 1430, 4200
// iterations, one core), the median of three, M: 0 t errors, 1 with leverage.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/draws_summary.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/starting_values.h>
#include <svmh/table_input.h>
#include "bench_series.h"
#include "kernel_targets.h"
#include "measured_run.h"

using namespace svmh;

namespace {

using bench_clock = std::chrono::steady_clock;

// Indexed by the same series number that returns_of_series takes, so the two must be kept in step.
const char* const series_labels[2] = {"simulated with leverage (data/sim_returns_leverage.csv)",
                                      "DAX percent returns"};
// Indexed by the model number. The order matters: 1 and 3 are the models with leverage, and each
// follows the model with the same errors without it, so print_leverage_targets finds the
// counterpart as model - 1.
const char* const model_labels[4] = {"normal errors", "leverage", "t errors",
                                     "t errors with leverage"};
// Serves two purposes: the summary rows BM_LeverageExample picks out, and the counters
// print_leverage_targets compares, in this order.
const char* const reported_parameters[5] = {"phi", "mu", "sigma", "nu", "rho"};

const std::string dax_prices = std::string(SVMH_DATA_DIR) + "/eu_stock_indices_1991_1998.csv";

// Series 0 is read as returns already, from column r; any other number gives the DAX, whose prices
// are turned into returns with a scale of 100, hence percent.
arma::vec returns_of_series(int series) {
  if (series == 0) {
    return read_series_input(std::string(SVMH_DATA_DIR) + "/sim_returns_leverage.csv",
                             {"r", "", true})
        .values;
  }
  return returns_from_prices(read_series_input(dax_prices, {"DAX", "", true}).values, 100);
}

// Decodes the model number into two independent choices: 2 and 3 take t errors, 1 and 3 take
// leverage. Model 3 therefore has both and model 0 neither, while the constant mean is the same
// for all four.
returns_design design_of(const arma::vec& r, int model) {
  model_spec choice;
  choice.on_returns = true;
  choice.mean = return_mean::constant;
  choice.tails = model >= 2 ? return_errors::student_t : return_errors::normal;
  choice.leverage = model == 1 || model == 3;
  return make_returns_design(r, choice);
}

// Takes its argument by value, so that the sort leaves the caller's order alone. The vector must
// not be empty; three values give the one at index 1, and an even count gives the upper of the
// middle two.
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The parameter draws of a run, stored as they come (no paths).
struct parameter_store {
  arma::mat draws;
};

// The callback that the sampler is given with a pointer to a parameter_store, which target is cast
// back to. Each call fills one row: phi, mu and sigma in columns 0 to 2, then the model's extra
// parameters from column 3. The matrix must already have its full size, with 3 + n_elem columns,
// since nothing is resized here.
void store_draw(void* target, arma::uword row, const model_state& state) {
  arma::mat& d = static_cast<parameter_store*>(target)->draws;
  d(row, 0) = state.phi;
  d(row, 1) = state.mu;
  d(row, 2) = state.sigma;
  for (arma::uword j = 0; j < state.extra_parameters.n_elem; ++j) {
    d(row, 3 + j) = state.extra_parameters(j);
  }
}

// Must spell the name exactly as the benchmark library reports it, since it is the key looked up
// in the run counters: series 1 with model 3 gives
// "BM_LeverageModels/1/3/iterations:1/manual_time". A change to the registration's iterations or
// timing mode changes that name too.
std::string models_run(int series, int model) {
  return "BM_LeverageModels/" + std::to_string(series) + "/" + std::to_string(model) +
         "/iterations:1/manual_time";
}

void BM_LeverageModels(benchmark::State& bench) {
  const int series = static_cast<int>(bench.range(0));
  const int model = static_cast<int>(bench.range(1));
  const returns_design design = design_of(returns_of_series(series), model);
  sampler_settings settings = bench_settings();
  // Only finite returns go into the starting value of mu, as one missing value would spoil it; the
  // sampler itself is still given the whole series.
  const arma::vec observed = design.returns.elem(arma::find_finite(design.returns));
  settings.mu_init = mu_init_from_series(log_squared_returns(observed), settings.k);
  // These names label the columns store_draw fills, so their order has to be that of the draws,
  // and their number sets the width of the store.
  const std::vector<std::string> names = returns_parameter_names(design.model);
  const int32_t n_iter = 25000, n_burn = 5000;
  for (auto _ : bench) {
    std::vector<std::vector<double>> per_second(names.size());
    std::vector<double> per_iteration;
    double seconds_total = 0;
    for (const int32_t seed : {1001, 1002, 1003}) {
      // One row per kept draw: 25,000 - 5,000 = 20,000 at thin 1. It is allocated before the clock
      // starts, so its cost is not timed.
      parameter_store store{arma::mat(n_iter - n_burn, names.size())};
      const auto start = bench_clock::now();
      run_returns_sampler_streamed(design.returns, design.model, settings,
                                   {n_iter, n_burn, 1, seed}, text_sink{}, {},
                                   draw_consumer{store_draw, &store});
      const double seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
      seconds_total += seconds;
      // The time covers burn-in as well, so it is divided by all 25,000 iterations and not by the
      // 20,000 kept.
      per_iteration.push_back(seconds / n_iter);
      for (std::size_t j = 0; j < names.size(); ++j) {
        const std::vector<double> column =
            arma::conv_to<std::vector<double>>::from(store.draws.col(j));
        // The sample size comes from the kept draws but the seconds from the whole run, so burn-in
        // lowers the rate. For example, an effective size of 4,000 from a run of 8 s counts as 500
        // per second.
        per_second[j].push_back(effective_sample_size(column) / seconds);
      }
    }
    // The reported time is the mean of the three seeds' runs, while the counters below are
    // medians.
    bench.SetIterationTime(seconds_total / 3);
    for (std::size_t j = 0; j < names.size(); ++j) {
      bench.counters[names[j]] = median_of(per_second[j]);
    }
    bench.counters["us_per_iteration"] = median_of(per_iteration) * 1e6;
  }
  bench.SetLabel(std::string(model_labels[model]) +
                 ", constant mean, ESS per second: " + series_labels[series]);
}

// The README's fit, as the tool runs it; its summary read off standard output.
void BM_LeverageExample(benchmark::State& bench) {
  // popen hands this line to a shell, so the paths are quoted to survive spaces. The draws go to
  // /dev/null, which leaves the summary as the output to parse.
  const std::string command = std::string("'") + SVMH_BINARY +
                              "' --quiet --prices --column DAX --tails t --leverage --mean "
                              "constant --chains 4 --threads 4 --summary --params-out /dev/null '" +
                              dax_prices + "'";
  for (auto _ : bench) {
    const auto start = bench_clock::now();
    std::FILE* out = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    // The null test comes first, so a failed popen skips the read; otherwise the pipe is drained
    // to its end before pclose waits for the tool.
    for (std::size_t n; out != nullptr && (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
      text.append(buffer, n);
    }
    // A popen that failed is given -1, so that it takes the same error path as a tool that exits
    // with a nonzero status.
    const int status = out == nullptr ? -1 : pclose(out);
    const double seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
    if (status != 0) {
      bench.SkipWithError("the tool failed");
      return;
    }
    // Rows "name mean sd 5% 50% 95% ess mcse rhat ess_bulk ess_tail".
    double largest_rhat = 0, least_bulk = 1e300;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name;
      fields >> name;
      // Rows are recognised by their first word, which passes over headings and any other lines;
      // beta_0 is accepted besides the five reported names.
      if (std::find(std::begin(reported_parameters), std::end(reported_parameters), name) ==
              std::end(reported_parameters) &&
          name != "beta_0") {
        continue;
      }
      double v[10];
      for (double& x : v) {
        fields >> x;
      }
      // The name has already been read, so v starts at the mean: v[7] is rhat and v[8] is
      // ess_bulk. A change to the summary's columns must be followed here.
      largest_rhat = std::max(largest_rhat, v[7]);
      least_bulk = std::min(least_bulk, v[8]);
    }
    bench.SetIterationTime(seconds);
    bench.counters["seconds"] = seconds;
    bench.counters["largest_rhat"] = largest_rhat;
    bench.counters["least_bulk_ess"] = least_bulk;
  }
  bench.SetLabel("the README's t-and-leverage fit of the DAX, 4 chains on 4 threads");
}

void BM_LeverageRollOrigin(benchmark::State& bench) {
  // These arguments reach the tool through execv and not a shell, so they need no quoting. The
  // roll starts and ends at 1430, which makes it a single origin.
  std::vector<std::string> args = {
      SVMH_BINARY, "--quiet",     "--prices", "--column",  "DAX",    "--tails",    "t",
      "--iter",    "4200",        "--burn",   "200",       "--thin", "2",          "--threads",
      "1",         "--roll-from", "1430",     "--roll-to", "1430",   "--roll-out", "/dev/null"};
  if (bench.range(0) == 1) {
    args.emplace_back("--leverage");
  }
  // The price file is appended last, after the optional flag, since it is the positional argument.
  args.push_back(dax_prices);
  for (auto _ : bench) {
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
      const measured_run run = run_measured(args);
      if (!run.ok) {
        bench.SkipWithError("the tool failed");
        return;
      }
      seconds.push_back(run.seconds);
    }
    bench.SetIterationTime(median_of(seconds));
    bench.counters["seconds"] = median_of(seconds);
  }
  bench.SetLabel(bench.range(0) == 1 ? "a DAX roll's origin, t errors with leverage"
                                     : "a DAX roll's origin, t errors");
}

// The least ratio a targeted figure must reach, and the most an iteration
// may cost against the model without leverage.
constexpr double least_ratio = 0.25;
constexpr double most_cost = 2.0;

// A denominator that is not positive gives a ratio of 0, which prints FAIL instead of dividing by
// zero. The verdict uses the unrounded ratio: 0.249 is shown as 0.25 and still fails.
void print_ratio(const char* what, double with, double without, const char* against) {
  const double ratio = without > 0 ? with / without : 0.0;
  std::printf("      %-6s %8.1f against %8.1f (%s): ratio %5.2f (target >= %.2f) %s\n", what, with,
              without, against, ratio, least_ratio, ratio >= least_ratio ? "pass" : "FAIL");
}

}  // namespace

namespace svmh {

void print_leverage_targets(const run_counters& runs) {
  bool header = false;
  for (int s = 0; s < 2; ++s) {
    // Each leverage model is set against the one numbered just below it: 1 against 0 with normal
    // errors, 3 against 2 with t errors. A pair is left out unless both of its runs were made.
    for (const int model : {1, 3}) {
      const auto with = runs.find(models_run(s, model));
      const auto without = runs.find(models_run(s, model - 1));
      if (with == runs.end() || without == runs.end()) {
        continue;
      }
      if (!header) {
        std::printf(
            "  leverage against the same model without it, effective draws per second (medians "
            "of seeds 1001-1003, 25,000 iterations, constant mean, no paths, one core):\n");
        header = true;
      }
      const auto& w = with->second;
      const auto& o = without->second;
      std::printf("    %s, %s against %s:\n", series_labels[s], model_labels[model],
                  model_labels[model - 1]);
      for (const char* p : reported_parameters) {
        const std::string name = p;
        // A model without leverage has no rho to compare with, so sigma's rate there stands in as
        // the yardstick.
        if (name == "rho") {
          print_ratio("rho", w.at("rho"), o.at("sigma"), "sigma without leverage");
        } else if (w.count(name) != 0 && o.count(name) != 0) {
          print_ratio(p, w.at(name), o.at(name), "the same without leverage");
        }
      }
      const double cost = w.at("us_per_iteration") / o.at("us_per_iteration");
      std::printf("      an iteration %.0f us against %.0f us: %.2f x", w.at("us_per_iteration"),
                  o.at("us_per_iteration"), cost);
      // Only the t model with leverage is held to the cost limit; for normal errors the figure is
      // printed without a verdict.
      if (model == 3) {
        std::printf(" (target <= %.0f) %s", most_cost, cost <= most_cost ? "pass" : "FAIL");
      }
      std::printf("\n");
    }
  }
  const auto example = runs.find("BM_LeverageExample/iterations:1/manual_time");
  if (example != runs.end()) {
    const auto& e = example->second;
    // All three limits must hold for a pass. They are repeated as text in the message below, so
    // both places have to change together.
    const bool pass =
        e.at("largest_rhat") <= 1.01 && e.at("least_bulk_ess") >= 400 && e.at("seconds") <= 30;
    std::printf(
        "  the README's t-and-leverage fit, 4 chains on 4 threads: %.1f s (target <= 30), "
        "largest R-hat %.4f (target <= 1.01), least bulk ESS %.0f (target >= 400) %s\n",
        e.at("seconds"), e.at("largest_rhat"), e.at("least_bulk_ess"), pass ? "pass" : "FAIL");
  }
  const auto t_origin = runs.find("BM_LeverageRollOrigin/0/iterations:1/manual_time");
  const auto leverage_origin = runs.find("BM_LeverageRollOrigin/1/iterations:1/manual_time");
  if (t_origin != runs.end() && leverage_origin != runs.end()) {
    // The cost is b / a, leverage over plain t errors: 1.5 s against 2.7 s would print 1.80 x and
    // pass the limit of 2.
    const double a = t_origin->second.at("seconds"), b = leverage_origin->second.at("seconds");
    std::printf(
        "  a DAX roll's origin: t errors %.2f s, with leverage %.2f s: %.2f x (target <= %.0f) "
        "%s\n",
        a, b, b / a, most_cost, b / a <= most_cost ? "pass" : "FAIL");
  }
}

}  // namespace svmh

// One iteration is enough because the body itself repeats the run over three seeds. Manual time
// makes the library report what SetIterationTime was given, which leaves out the effective sample
// size computations.
BENCHMARK(BM_LeverageModels)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeverageExample)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeverageRollOrigin)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
