#ifndef SVMH_CLI_OPTIONS_H
#define SVMH_CLI_OPTIONS_H

#include <array>
#include <string>
#include <vector>

#include <svmh/draws_output.h>
#include <svmh/fit_request.h>
#include <svmh/number_parse.h>

namespace svmh {

// What the command line asks for.
struct cli_options {
  std::string series_path;  // "-" reads standard input
  // The fit, or each origin's fit of a roll: what SERIES holds (--prices,
  // --returns, --y; y by default), the model (--tails, --leverage, --mean,
  // --regressors and the priors), the settings, the run's controls, chains,
  // kernel, the forecast (--predict, --predict-seed).
  fit_request fit;
  std::string regressors_path;
  std::string predict_regressors_path;  // the regressors' days ahead; empty: none
  std::string params_out;               // empty: standard output
  std::string paths_out;                // empty: not written
  draws_format format = draws_format::csv;
  std::string predict_out;        // the forecast's quantiles; empty: with the summary
  std::string predict_draws_out;  // the forecast's draws of h; empty: not written
  std::string vol_out;            // the volatility path's quantiles; empty: not written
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
  // origins at a time (0: one a processor); a fit's (fit.threads).
  int32_t threads = 0;
  // --compare: the tables of rolls compared, with the models' names (the
  // files' by default), in place of a fit.
  bool compare = false;
  bool merge = false;  // --merge: compare_files are a roll's shares
  std::vector<std::string> compare_files;
  std::vector<std::string> compare_names;
  std::string compare_out;  // the comparison's CSV; empty: not written
  double annualize = 1;     // the volatility in the tables times sqrt(annualize)
  std::string column;       // the series' column of a CSV table
  std::string date_column;  // the dates' column; empty: one named date or time
  bool prices = false;      // SERIES holds prices: the tool runs on their log returns
  bool price_scale_given = false;
  bool quiet = false;
  bool returns = false;  // SERIES holds returns, turned into log squares
  bool y = false;        // SERIES holds y itself, as a file of numbers alone does
  bool summary = false;  // print the summary table after the run
  bool help = false;
  bool version = false;
  // Internal to the parse: the options given, by name, and the roll's.
  std::vector<std::string> given;
  std::vector<std::string> roll_options;
  bool names_given = false;
};

// Priors for daily returns in percent and a run of moderate length.
cli_options default_options();

// Parses argv and checks the fit it asks for (check_fit_request); throws
// refusal (std::invalid_argument) with a one-line reason on bad input.
cli_options parse_options(int argc, const char* const* argv);

// Every option's name, those that take no value and those that take one: the
// names an unknown option is set beside, to name the nearest.
std::vector<std::string> option_names();

// The text of --help, with the defaults.
std::string usage_text();

}  // namespace svmh

#endif
