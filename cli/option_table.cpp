/*
 * Turns the text of a command-line option into fields of cli_options, by a table with one row an
 * option. A row joins the option's name and help to a setter, which gets the options, the name and
 * the value's text, parses the text and stores it. tool_option_named finds a row by its name,
 * while tool_options and option_groups give the rows and the groups' headings. A setter has no
 * return value to report a bad text with, so it throws, and main turns the exception into a
 * message and an exit status. Setters look at their own value alone, and rules between options
 * belong after the whole line is read.
 */
#include "option_table.h"

#include <cmath>
#include <stdexcept>

#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/parameter_choices.h>
#include <svmh/refusal.h>
#include <svmh/result_tables.h>
#include <svmh/returns_design.h>
#include <svmh/risk_measures.h>
#include <svmh/rolling.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>

namespace svmh {

namespace {

// Marked noreturn, so a caller may go straight on to code that needs the value to be good, with no
// return or else after the call. Everything sent through here carries the one identifier
// bad_argument; a setter that needs another throws its own refusal.
[[noreturn]] void refuse(const std::string& reason) {
  throw refusal(ids::bad_argument, reason);
}

// A value parsed, what the parser refuses given the identifier `id`.
template <typename Parse>
auto parsed_as(const char* id, Parse&& parse) -> decltype(parse()) {
  // The parse runs inside the try, so the caller has to pass it as a callable: a value already
  // parsed would have thrown before this function was entered.
  try {
    return parse();
  } catch (const std::invalid_argument& e) {
    // The parser's message is kept word for word and only the identifier is chosen here. Other
    // exceptions, such as std::bad_alloc, are not caught and keep their type, which main tells
    // apart from a bad argument.
    throw refusal(id, e.what());
  }
}

// A run control: a 32-bit integer (svmh:badControl).
int32_t control_value(const std::string& name, const std::string& value) {
  // The option's name goes along so that the message can say which control was wrong. No range and
  // no relation between the controls, such as burn against iter, is tested here.
  return parsed_as(ids::bad_control, [&] { return parse_int32(value, name); });
}

// --roll-share I/N, 0 <= I < N.
void set_share(cli_options& o, const std::string& name, const std::string& value) {
  const auto slash = value.find('/');
  if (slash == std::string::npos) {
    refuse(name + " is '" + printable_text(value) + "', but must be I/N (0 <= I < N)");
  }
  o.share_index = parse_int32(value.substr(0, slash), name + "'s I");
  o.share_count = parse_int32(value.substr(slash + 1), name + "'s N");
  if (o.share_count < 1 || o.share_index < 0 || o.share_index >= o.share_count) {
    refuse(name + " is " + printable_text(value) + ", but must be I/N with 0 <= I < N");
  }
}

// A comma-separated list of names; an empty name is refused.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  // Runs once more than there are commas. For a,b the first pass takes one character from 0 and
  // moves start to 2, and the second finds no comma and takes the rest. Spaces are not trimmed, so
  // they become part of a name.
  while (true) {
    const auto comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    // Tested before the return below, so the last name is covered too. A trailing comma leaves
    // start at the list's length, where substr gives an empty string instead of throwing, and an
    // empty list gives one empty name: both are refused.
    if (names.back().empty()) {
      refuse("--names has an empty name: give one name a table, separated by commas");
    }
    if (comma == std::string::npos) {
      return names;
    }
    start = comma + 1;
  }
}

// Days of a roll: least..max_roll_days.
int32_t roll_days(const std::string& name, const std::string& value, int32_t least) {
  // The lower bound comes from the row: 1 for --roll-step and --horizon, 0 for --window, where 0
  // means all days. roll_request_of casts the step and the window to an unsigned type, so a
  // negative number let through here would turn into a huge one.
  const int32_t v = parse_int32(value, name);
  if (const auto p = check_roll_days(name, v, least)) {
    refuse(p->message);
  }
  return v;
}

// Serves both --tails and --mean, and tells them apart by the name it is given. Any name but
// --tails is taken as the mean's, so a further row using this setter needs a branch of its own.
void set_model_word(cli_options& o, const std::string& name, const std::string& value) {
  if (name == "--tails") {
    o.fit.model.tails = tails_named(value, name);
  } else {
    o.fit.model.mean = mean_named(value, name);
  }
  // Set whatever the word is: --tails normal or --mean none also chooses the model on the returns,
  // although the word adds nothing to it. It comes after the parse, so a refused word leaves the
  // flag as it was.
  o.fit.model.on_returns = true;
}

// --settings: the ten slots in slot order, each given.
void set_settings_list(cli_options& o, const std::string& name, const std::string& list) {
  // Counts the values stored so far, so it is both the index of the next slot and, at the end, the
  // number to report.
  int slot = 0;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
    // Has to come before the assignment below: with every slot filled, settings_table[slot] would
    // be read past the table's last entry. The surplus value itself is never parsed, so a list
    // that is too long is refused for its length even when that value is not a number.
    if (slot == n_settings) {
      throw refusal(ids::bad_settings,
                    name + " has more than " + std::to_string(n_settings) + " values");
    }
    // The table holds a pointer to a member for each slot, and .* applies it to this call's
    // settings, so the order of settings_table alone decides which value goes where. The message
    // counts from 1: slot 0 is reported as value 1, with the slot's name. A wrong value is
    // bad_setting, a wrong number of values bad_settings.
    o.fit.settings.*settings_table[slot].member = parsed_as(ids::bad_setting, [&] {
      return parse_double(item, name + " value " + std::to_string(slot + 1) + " (" +
                                    settings_table[slot].name + ")");
    });
    ++slot;
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  // Only a list that is too short gets here with a different count, as a longer one has thrown in
  // the loop. A list 1,2,3 ends with slot at 3 and is refused with that number.
  if (slot != n_settings) {
    throw refusal(ids::bad_settings, name + " has " + std::to_string(slot) + " values, but needs " +
                                         std::to_string(n_settings));
  }
  // Marks all slots as given by the user, and only once the whole list has passed. The values are
  // stored one by one before that, so a refusal midway leaves some of them changed and none newly
  // marked.
  o.fit.given.fill(true);
}

using S = const std::string&;

// A choice of choice_table's (--fix, --sigma2-prior, ...) from its text.
void set_choice(cli_options& o, const std::string& name, const std::string& value) {
  // One setter for all the choices: the option's spelling finds the entry, and the entry's own
  // name is what the library is given. A name that matches no entry changes nothing and raises
  // nothing, so a row that uses this setter needs an entry in choice_table with exactly the same
  // option.
  for (const choice_spec& c : choice_table) {
    if (name == c.option) {
      if (const auto p = set_named_choice(o.fit, c.name, value, option_style::tool)) {
        // Built from the problem itself and not through refuse, which would label it bad_argument.
        throw refusal_of(*p);
      }
    }
  }
}

// A null second field marks an option without a value, whose setter ignores both strings. The
// setter is given the name as well as the text, so that one function can serve several rows and
// messages can name the option.
const std::vector<tool_option> rows = {
    {"--prices", nullptr, option_group::input, [](cli_options& o, S, S) { o.prices = true; },
     nullptr,
     "SERIES holds prices p_t: the tool runs on the returns r_t = {price_scale} (log p_t - log "
     "p_{t-1}) (percent), as --returns does"},
    {"--returns", nullptr, option_group::input, [](cli_options& o, S, S) { o.returns = true; },
     nullptr,
     "SERIES holds returns r_t: the tool runs on y_t = log(d_t^2 + c), d = r - mean(r), c = "
     "{log_square_offset}*mean(d^2)"},
    {"--y", nullptr, option_group::input, [](cli_options& o, S, S) { o.y = true; }, nullptr,
     "SERIES holds y_t itself, as a file of numbers alone does; --prices, --returns and --y "
     "exclude each other"},
    {"--price-scale", "X", option_group::input,
     [](cli_options& o, S n, S v) {
       // The parse comes first, so a refused text leaves the flag unset. The flag is needed
       // because a scale equal to the default could not otherwise be told from one that was not
       // given.
       o.fit.scale = parse_double(v, n);
       o.price_scale_given = true;
     },
     "scale", "(with --prices)"},
    {"--column", "NAME", option_group::input, [](cli_options& o, S, S v) { o.column = v; }, nullptr,
     "the series' column of a table [the one column besides the dates and the index]; the name "
     "exactly, or in any case when only one column matches; without a header, its number. A "
     "name that two columns share is refused"},
    {"--date-column", "NAME", option_group::input,
     [](cli_options& o, S, S v) { o.date_column = v; }, nullptr,
     "the dates' column, carried into --vol-out [the first column named date or time, in any "
     "case, when no other has its name]"},
    {"--tails", "normal|t", option_group::model, set_model_word, "tails",
     "each of --tails, --leverage, --mean, --regressors and the priors below chooses that "
     "model, needs --returns or --prices, and runs the block kernel; an empty field of a table "
     "is then a missing day, which the path crosses by the AR(1) alone"},
    {"--leverage", nullptr, option_group::model,
     [](cli_options& o, S, S) {
       // Leverage exists only in the model on the returns, so asking for it chooses that model, as
       // --tails, --mean and --regressors do.
       o.fit.model.leverage = true;
       o.fit.model.on_returns = true;
     },
     "leverage", nullptr},
    {"--mean", "none|constant|ar1..ar10", option_group::model, set_model_word, "mean",
     "(the first p days, and a day with a missing one among its p before, have no mean, so no "
     "observation); each beta_j ~ N(beta_mean, beta_var)"},
    {"--regressors", "FILE", option_group::model,
     [](cli_options& o, S, S v) {
       // Only the path is kept. main reads the table later, after check_outputs_apart has compared
       // this path with the output files, so that no output can replace an input.
       o.regressors_path = v;
       o.fit.model.on_returns = true;
     },
     "regressors",
     "a CSV table, a column each after the mean's own (its dates those of the returns when both "
     "have dates); not with --predict"},
    {"--settings", "LIST", option_group::priors, set_settings_list, nullptr, nullptr},
    {"--sigma2-prior", "inverse_gamma|gamma", option_group::choices, set_choice, nullptr, nullptr},
    {"--sigma2-B", "X", option_group::choices, set_choice, nullptr, nullptr},
    {"--h0-scale", "X", option_group::choices, set_choice, nullptr, nullptr},
    {"--fix", "NAME=X,...", option_group::choices, set_choice, nullptr, nullptr},
    {"--iter", "N", option_group::run,
     [](cli_options& o, S n, S v) { o.fit.controls.n_iter = control_value(n, v); }, "iter",
     nullptr},
    {"--burn", "N", option_group::run,
     [](cli_options& o, S n, S v) { o.fit.controls.n_burn = control_value(n, v); }, "burn",
     nullptr},
    {"--thin", "N", option_group::run,
     [](cli_options& o, S n, S v) { o.fit.controls.n_thin = control_value(n, v); }, "thin",
     nullptr},
    {"--seed", "N", option_group::run,
     [](cli_options& o, S n, S v) { o.fit.controls.seed = control_value(n, v); }, "seed",
     "each chain the same bits as a run alone with its seed"},
    {"--chains", "N", option_group::run,
     [](cli_options& o, S n, S v) { o.fit.chains = parse_int32(v, n); }, "chains",
     "with N > 1 the parameter draws get a first column chain (1..N), the paths go to one file "
     "per chain (h.csv: h.chain1.csv, h.chain2.csv, ...), the progress counts every chain's "
     "iterations, and "
     "the summary adds rank-normalised split R-hat and bulk and tail effective sample sizes, "
     "warning for R-hat above {rhat_warning}"},
    {"--kernel", "single|block", option_group::run,
     [](cli_options& o, S, S v) { o.fit.kernel = kernel_named(v, option_style::tool); }, "kernel",
     "the block kernel's blocks are of about 2/(1 - phi) points (10 to 60), proposed jointly "
     "near their conditional's mode: under 2 x the time per iteration, far less dependent "
     "draws; each kernel has its own draws per seed"},
    {"--threads", "N", option_group::run,
     [](cli_options& o, S n, S v) {
       // Left at 0, the count makes run_roll_tool use the number of available processors. The
       // check is given the library's word threads and the tool's style, so that its message suits
       // the command line.
       o.threads = parse_int32(v, n);
       if (const auto p = check_fit_count("threads", o.threads, option_style::tool)) {
         refuse(p->message);
       }
     },
     "threads",
     "with --roll-from, the origins fitted at a time, each in a thread of its own [one a "
     "processor], each origin's chains on one"},
    {"--quiet", nullptr, option_group::run, [](cli_options& o, S, S) { o.quiet = true; }, nullptr,
     "no progress text (otherwise it goes to standard error)"},
    {"--params-out", "FILE", option_group::output, [](cli_options& o, S, S v) { o.params_out = v; },
     nullptr,
     "CSV, header \"phi,mu,sigma\" (then nu, rho, beta_0, ... of a model on the returns), one "
     "row per stored draw [standard output]"},
    {"--paths-out", "FILE", option_group::output, [](cli_options& o, S, S v) { o.paths_out = v; },
     nullptr, "CSV, header \"h_1,...,h_T\", one row per stored draw [not written]"},
    {"--thin-paths", "N", option_group::output,
     [](cli_options& o, S n, S v) { o.fit.kept.thin_paths = parse_int32(v, n); }, "thin_paths",
     "the paths' file then has a row for each N-th stored draw, the first one's first; the "
     "parameters' and --keep h0's rows are every draw's, and a forecast starts from every "
     "draw's h_T as without it"},
    {"--paths", "all|last", option_group::output,
     [](cli_options& o, S, S v) { o.fit.kept.paths = path_keeping_named(v, option_style::tool); },
     "paths", "with last, --paths-out has the one column h_T; not with --vol-out"},
    {"--keep", "h0,scales", option_group::output,
     [](cli_options& o, S, S v) {
       // The words alone are checked here. The files' names are derived from --paths-out, which
       // may come later on the command line, so its presence cannot be tested in this setter.
       if (const auto p = set_kept_words(o.fit.kept, v, option_style::tool)) {
         throw refusal_of(*p);
       }
     },
     "keep",
     "each written beside --paths-out (which it needs) in its format, one per chain as the paths "
     "are: h0 to h.h0.csv for --paths-out h.csv, header \"h_1\", a row per stored draw; scales "
     "to h.scales.csv, header \"lambda_1,...,lambda_T\", a row per kept path"},
    {"--format", "csv|binary", option_group::output,
     [](cli_options& o, S n, S v) {
       // The match is exact, so CSV in capitals is refused. The format applies to the parameters,
       // the paths and the kept h0 and scales; finish_results writes the forecast's draws as CSV
       // whatever is chosen.
       if (v != "csv" && v != "binary") {
         refuse(n + " is '" + printable_text(v) + "', but must be csv or binary");
       }
       // The test above leaves two words, so whatever is not csv is binary. A third format would
       // have to be added in both places.
       o.format = v == "csv" ? draws_format::csv : draws_format::binary;
     },
     nullptr,
     "csv [default], or raw little-endian binary: the 8 bytes SVMHBIN2, rows and columns as "
     "unsigned 64-bit integers, then the doubles row after row (SVMHBIN1, of earlier versions: "
     "column after column); read either with svmh_read_binary(name) in Octave, "
     "svmh.read_binary(name) in Python, or SVMHBIN2 with f = fopen(name, 'r', 'ieee-le'); "
     "fread(f, 8, '*char'); d = fread(f, 2, 'uint64'); X = fread(f, [d(2) d(1)], 'double')';"},
    {"--vol-out", "FILE", option_group::output, [](cli_options& o, S, S v) { o.vol_out = v; },
     nullptr,
     "CSV, header \"t,vol_q05,vol_q50,vol_q95\" (date first instead of t with a date column): "
     "the 5/50/95% posterior quantiles of the volatility exp(h_t/2) at each t"},
    {"--annualize", "N", option_group::output,
     [](cli_options& o, S n, S v) {
       // With 252 the volatilities are multiplied by sqrt(252), about 15.87, so a daily 1.0 is
       // shown as 15.87. At 1 nothing is scaled, and run_tool leaves the word annualised out of
       // its heading.
       o.annualize = parse_double(v, n);
       check_annualize(o.annualize, n);
     },
     nullptr,
     "the volatility of --vol-out and --predict-out times sqrt(N), N periods a year, "
     "{annualize_min} to {annualize_max} (252 for daily returns) [1]"},
    {"--summary", nullptr, option_group::output, [](cli_options& o, S, S) { o.summary = true; },
     nullptr,
     "after the run, print mean, sd, 5/50/95% quantiles of all draws, the effective sample size "
     "of the mean (ess: from the halves of every chain, with the variance between the chains) "
     "and its Monte Carlo error sd/sqrt(ess), for one chain as for several, of the parameters "
     "and the volatility exp(h_t/2) at the first, middle and last t (to standard error when the "
     "draws go to standard output); a warning names the quantities of a small ess. Whenever "
     "paths are stored (--summary, --paths-out), a warning names the points of the path that "
     "never moved"},
    {"--predict", "H", option_group::forecast,
     [](cli_options& o, S n, S v) {
       // A horizon above 0 is what makes run_tool forecast at all. --horizon is a different field,
       // roll_horizon, used by rolling forecasts.
       o.fit.horizon = parse_int32(v, n);
       if (const auto p = check_fit_count("horizon", o.fit.horizon, option_style::tool)) {
         refuse(p->message);
       }
     },
     "horizon",
     "from every stored draw: h_{T+j} by the AR(1) with that draw's phi, mu, sigma, and the "
     "return through exp(y - h) ~ chi-square(k) (or the model on the returns' own law); without "
     "--predict-out the table goes with the summary's output"},
    {"--predict-out", "FILE", option_group::forecast,
     [](cli_options& o, S, S v) { o.predict_out = v; }, nullptr,
     "CSV, header \"step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95\" and, for "
     "each of --risk-levels A, var_A,es_A: the forecast a day at a time"},
    {"--predict-draws", "FILE", option_group::forecast,
     [](cli_options& o, S, S v) { o.predict_draws_out = v; }, nullptr,
     "CSV, header \"h_T+1,...,h_T+H\": the forecast's draws"},
    {"--predict-seed", "N", option_group::forecast,
     [](cli_options& o, S n, S v) { o.fit.forecast_seed = control_value(n, v); }, nullptr,
     "seed of the forecast's own stream, so that a forecast never moves the chain [-seed - 1, "
     "the bits of ~seed]"},
    {"--predict-regressors", "FILE", option_group::forecast,
     [](cli_options& o, S, S v) { o.predict_regressors_path = v; }, "predict_regressors",
     "--predict-out's table then ends in a column conditional_on"},
    {"--risk-levels", "A,...", option_group::forecast,
     [](cli_options& o, S n, S v) {
       o.fit.risk_levels = parsed_as(ids::bad_argument, [&] { return parse_risk_levels(v, n); });
     },
     nullptr,
     "levels of the value at risk and expected shortfall of each day of --predict and of a "
     "roll, exact from the predictive law (the mixture over the stored draws): var_A is its "
     "A-quantile, es_A the mean below it, both of the return (the demeaned one under the model "
     "on y), a loss negative; each level in (0, 0.5), increasing, or none [0.01,0.05]"},
    {"--roll-from", "T0", option_group::roll, [](cli_options& o, S, S v) { o.roll_from = v; },
     nullptr,
     "rolling forecasts out of sample: for origins t = T0, T0 + S, ... (a date of the series "
     "names its day, a date between its days the next day; any other whole number is a day's "
     "number from 1), fit on the days up to "
     "t, forecast H days and score each realised return (the demeaned one under the model on y; "
     "y itself with --y): the log predictive density from every stored draw's exact law given "
     "its forecast volatility, the CRPS, the PIT and whether the 5-95% band covered it. Each "
     "origin is a fit of its own, mu_init from its window, its seed from --seed and t, so that "
     "an origin run alone gives the same bits; the other options mean what they mean for one "
     "fit. Under --mean ar1 an origin whose last return is missing has no forecast: its days "
     "are scored nan, as a missing day's are"},
    {"--roll-to", "T1", option_group::roll, [](cli_options& o, S, S v) { o.roll_to = v; }, nullptr,
     "the last origin at most (a number or a date) [the day before the series' last]"},
    {"--roll-step", "S", option_group::roll,
     [](cli_options& o, S n, S v) { o.roll_step = roll_days(n, v, 1); }, nullptr,
     "days between origins [1]"},
    {"--window", "W", option_group::roll,
     [](cli_options& o, S n, S v) { o.window = roll_days(n, v, 0); }, nullptr,
     "fit on the last W days up to each origin [0: all]"},
    {"--horizon", "H", option_group::roll,
     [](cli_options& o, S n, S v) { o.roll_horizon = roll_days(n, v, 1); }, nullptr,
     "days scored after each origin [1]"},
    {"--roll-out", "FILE", option_group::roll, [](cli_options& o, S, S v) { o.roll_out = v; },
     nullptr,
     "CSV, header \"origin,step,log_score,crps,pit,covered\", then the realised value and for "
     "each of --risk-levels A var_A,es_A,tail_sd_A,hit_A (the tail's standard deviation, and 1 "
     "where the realised value fell at or below var_A; not for y itself), then date (the scored "
     "day's, where the series has dates), and with --regressors conditional_on (each origin's "
     "days ahead are forecast given the table's regressors of those days), a row an origin and "
     "day ahead [standard output]"},
    {"--roll-share", "I/N", option_group::roll, set_share, nullptr,
     "only the I-th of every N origins (0 <= I < N), for a run split over machines: the shares' "
     "tables, their rows put in order (--merge, or scripts/merge_rolls.sh), are the whole run's"},
    {"--compare", nullptr, option_group::compare, [](cli_options& o, S, S) { o.compare = true; },
     nullptr,
     "SERIES... are two or more --roll-out tables of the same origins (models, kernels or "
     "settings): prints an aligned table, a row a table and day ahead, the rows scored, the sum of "
     "log scores, "
     "the mean CRPS, the band's coverage, and against the first table the difference of the log "
     "scores' sums with its standard error and the Diebold-Mariano statistic and p-value (HAC "
     "variance where forecasts overlap); then the value at risk backtests of each table with "
     "risk columns, a row a table, day ahead and level: the hits, their rate, the p-values of "
     "Kupiec's, Christoffersen's independence and conditional coverage tests, and the "
     "expected shortfall's Z2 with its p-value. Tables whose rows both have dates must name the "
     "same day by each origin and day ahead"},
    {"--names", "LIST", option_group::compare,
     [](cli_options& o, S, S v) {
       // names_given records that the list came from the user, which the list cannot show by
       // itself. How many names there are is not compared with the number of tables here, since
       // the tables may follow on the command line.
       o.compare_names = split_names(v);
       o.names_given = true;
     },
     nullptr, "with --compare, the tables' names, comma-separated [the files' names]"},
    {"--compare-out", "FILE", option_group::compare,
     [](cli_options& o, S, S v) { o.compare_out = v; }, nullptr,
     "with --compare, the comparison as CSV, its numbers in full, which standard output shows "
     "rounded: the columns model, step, scored, log_score_sum, crps_mean, coverage, "
     "log_score_diff, diff_se, dm_statistic, p_value, the last four empty for the first table; "
     "'-' writes it to standard output in place of the aligned table [not written]"},
    {"--merge", nullptr, option_group::compare, [](cli_options& o, S, S) { o.merge = true; },
     nullptr,
     "SERIES... are the --roll-out tables of one roll's shares (--roll-share): writes the whole "
     "run's table, their rows in order, to --roll-out [standard output]; refuses tables of "
     "other headers and a row two of them hold"},
    {"--version", nullptr, option_group::other, [](cli_options& o, S, S) { o.version = true; },
     nullptr, "the version of svmh"},
    {"--help", nullptr, option_group::other, [](cli_options& o, S, S) { o.help = true; }, nullptr,
     "this text (also -h)"},
};

// Tied to the rows only by the group's value, so a row put in a new group needs a heading added
// here.
const std::vector<option_group_heading> headings = {
    {option_group::input, "Input (what SERIES is and holds):"},
    {option_group::model, "Model on the returns (needs --returns or --prices):"},
    {option_group::priors, "Priors and starting values:"},
    {option_group::returns_priors, "Priors and starting values of a model on the returns:"},
    {option_group::choices, "The law of sigma2 and held parameters (any model):"},
    {option_group::run, "Run:"},
    {option_group::output, "Output:"},
    {option_group::forecast, "Forecasts:"},
    {option_group::roll, "Rolling forecasts (--roll-from makes one; the others need it):"},
    {option_group::compare, "Comparison and merging of rolls:"},
    {option_group::other, "Other:"},
};

}  // namespace

// Gives a reference to a constant that lasts until the program ends, so callers may keep it
// without copying.
const std::vector<option_group_heading>& option_groups() {
  return headings;
}

// The vector is filled during the program's start-up, so it must not be read from the initialiser
// of a global in another source file, which may run earlier. The same holds for the headings and
// for the search by name.
const std::vector<tool_option>& tool_options() {
  return rows;
}

// Compares whole names, so --seed=3 or a shortened --thr finds nothing, and neither does -h, which
// has no row. An unknown name gives null, which the caller must test. The pointer leads into the
// constant table and is not the caller's to free. Were two rows to share a name, the first would
// win.
const tool_option* tool_option_named(const std::string& name) {
  for (const tool_option& row : rows) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace svmh
