#ifndef SVMH_CLI_OPTIONS_H
#define SVMH_CLI_OPTIONS_H

#include <array>
#include <string>
#include <vector>

#include <svmh/draws_output.h>
#include <svmh/number_parse.h>
#include <svmh/returns_design.h>
#include <svmh/sampler.h>

namespace svmh {

// What the command line asks for.
struct cli_options {
  std::string series_path;  // "-" reads standard input
  sampler_settings settings;
  std::array<bool, n_settings> slot_given{};  // set on the command line, not defaulted
  run_controls controls;
  std::string params_out;  // empty: standard output
  std::string paths_out;   // empty: not written
  draws_format format = draws_format::csv;
  chain_kernel kernel = chain_kernel::single;
  bool kernel_given = false;
  // --tails, --leverage, --mean, --regressors: a model on the returns
  // themselves (the block kernel), in place of the model on y.
  returns_choice model;
  std::string regressors_path;
  int32_t chains = 1;             // chain i runs with seed + i - 1
  int32_t horizon = 0;            // days to forecast; 0: none
  std::string predict_out;        // the forecast's quantiles; empty: with the summary
  std::string predict_draws_out;  // the forecast's draws of h; empty: not written
  bool predict_seed_given = false;
  int32_t predict_seed = 0;  // the forecast's own stream; default ~seed
  std::string vol_out;       // the volatility path's quantiles; empty: not written
  // Rolling forecasts (--roll-from): origins as text, a day's number or a
  // date, resolved against the series' dates when it is read.
  std::string roll_from;     // empty: one fit, no roll
  std::string roll_to;       // the last origin at most; empty: the day before the last
  int32_t roll_step = 1;     // days between origins
  int32_t window = 0;        // 0: expanding windows
  int32_t roll_horizon = 1;  // days scored after each origin
  std::string roll_out;      // the table of scores; empty: standard output
  int32_t share_index = 0;   // --roll-share I/N: the I-th of every N origins
  int32_t share_count = 1;
  // --threads: the most threads the run uses; 0: not given. A roll's
  // origins at a time (0: one a processor); a fit's chains' (0: one a
  // chain), shared among their path steps in controls.threads.
  int32_t threads = 0;
  // --compare: the tables of rolls compared, with the models' names (the
  // files' by default), in place of a fit.
  bool compare = false;
  bool merge = false;  // --merge: compare_files are a roll's shares
  std::vector<std::string> compare_files;
  std::vector<std::string> compare_names;
  double annualize = 1;      // the volatility in the tables times sqrt(annualize)
  std::string column;        // the series' column of a CSV table
  std::string date_column;   // the dates' column; empty: one named date or time
  bool prices = false;       // SERIES holds prices: the tool runs on their log returns
  double price_scale = 100;  // log returns times this: percent
  bool price_scale_given = false;
  bool quiet = false;
  bool returns = false;  // SERIES holds returns, turned into log squares
  bool y = false;        // SERIES holds y itself, as a file of numbers alone does
  bool summary = false;  // print the summary table after the run
  bool help = false;
  bool version = false;
};

// Priors for daily returns in percent and a run of moderate length.
cli_options default_options();

// The defaults that depend on the series: mu_init, unless given, from the
// level of y (see starting_values.h). Needs a finite, non-empty y and k > 0.
void set_defaults_from_series(cli_options& o, const arma::vec& y);

// Parses argv; throws std::invalid_argument with a one-line reason on bad input.
cli_options parse_options(int argc, const char* const* argv);

// Every option's name, those that take no value and those that take one: the
// names an unknown option is set beside, to name the nearest.
std::vector<std::string> option_names();

// The text of --help, with the defaults.
std::string usage_text();

}  // namespace svmh

#endif
