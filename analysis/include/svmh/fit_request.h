#ifndef SVMH_FIT_REQUEST_H
#define SVMH_FIT_REQUEST_H

// A fit as every front end asks for it: what the series holds, the model,
// the settings, the run's controls, its chains and threads, the kernel and
// a forecast. It is checked here (every range, the model and kernel rule,
// the seeds, the dates), made into what its chains run on (the returns of
// prices, the model's design, the log squares, the settings taken from the
// series) and run here, chains in threads, with every warning the draws
// give; the tool, the Octave functions and the Python package only
// translate their options into it and its results into their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <armadillo>

#include <svmh/chain_outputs.h>
#include <svmh/fit_options.h>
#include <svmh/input_check.h>
#include <svmh/model_spec.h>
#include <svmh/regressor_table.h>
#include <svmh/returns_design.h>
#include <svmh/risk_measures.h>
#include <svmh/sampler.h>

namespace svmh {

enum class series_kind { returns, prices, y };

// How much of each kept path a fit keeps: all of it, or its last day h_T.
enum class path_keeping { all, last };

// What a fit keeps of its draws besides the parameters, which are every
// stored draw's. The paths are those of the stored draws 0, N, 2N, ... of
// each chain (N = thin_paths); h_T is kept for every stored draw whatever
// the paths keep, for a forecast. None of it draws a random number, so the
// chains are the same whatever is kept.
struct kept_outputs {
  int32_t thin_paths = 1;  // >= 1
  path_keeping paths = path_keeping::all;
  bool h0 = false;      // h_1, the path's first day, of every stored draw
  bool scales = false;  // the t errors' scales l_t of the kept paths' draws
};

struct fit_request {
  series_kind input = series_kind::returns;
  double scale = 100;  // prices: the returns are scale * diff(log p)
  model_spec model;
  sampler_settings settings;                  // the settings table's defaults
  std::array<bool, n_settings> given{};       // set by the caller, not defaulted
  std::array<bool, n_priors> priors_given{};  // the model's priors given
  std::array<bool, n_choices> choices_given{};  // choice_table's, in the settings once set
  run_controls controls;                      // its seed is chain 1's; its threads are set here
  int32_t chains = 1;
  int32_t threads = 0;                   // the most threads; 0: one a chain
  std::optional<chain_kernel> kernel;    // none: single, or block for a model on the returns
  int32_t horizon = 0;                   // days to forecast; 0: none
  std::optional<int32_t> forecast_seed;  // none: default_forecast_seed of chain 1's
  kept_outputs kept;                     // what the chains keep besides the parameters
  // The regressors' values on the days forecast (future_regressors.h): a
  // forecast conditional on them; none: no regressors' forecast.
  std::optional<regressor_table> future_regressors;
  // The levels of the value at risk and expected shortfall of a forecast's
  // and a roll's days (risk_measures.h); none: no risk measures.
  std::vector<double> risk_levels = default_risk_levels();
};

// The request's defaults: those of the shared table and the settings table.
// Throws nothing.
[[nodiscard]] fit_request default_fit_request();

// "returns", "prices" or "y"; the word of a kind. series_kind_named throws
// refusal (svmh:badArgument) naming the option in `style` for another word.
[[nodiscard]] series_kind series_kind_named(const std::string& word, option_style style);
[[nodiscard]] const char* series_kind_name(series_kind kind);

// "all" or "last"; the word of a keeping. path_keeping_named throws
// refusal (svmh:badArgument) naming the option in `style` for another word.
[[nodiscard]] path_keeping path_keeping_named(const std::string& word, option_style style);
[[nodiscard]] const char* path_keeping_name(path_keeping paths);

// Sets h0 and scales of `kept` from the words of `list`, comma-separated
// ("h0,scales", "scales", ""): each word sets its output, and one that is
// neither is refused (svmh:badArgument, naming the option in `style`).
// Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_kept_words(kept_outputs& kept,
                                                          const std::string& list,
                                                          option_style style);

// The words of what `kept` adds to the draws, "h0,scales" or fewer. Throws
// only std::bad_alloc.
[[nodiscard]] std::string kept_words(const kept_outputs& kept);

// "single" or "block"; refusal (svmh:badArgument) for another word.
[[nodiscard]] chain_kernel kernel_named(const std::string& word, option_style style);
[[nodiscard]] const char* kernel_name(chain_kernel kernel);

// Sets the setting `name` (settings_table's, or phi_init: phi itself, made
// (phi_init + 1)/2 in phi01_init) or the prior `name` (prior_table's) to v,
// as given. Refuses, without the series' length (check_setting with T = 0):
// svmh:unknownSetting for a name no table holds, svmh:nonFiniteSetting and
// svmh:badSetting for a value the run refuses, each naming the option as
// `style` spells it. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_named_value(fit_request& request,
                                                           const std::string& name, double v,
                                                           option_style style);

// A count of the fit options chains, threads, horizon or thin_paths: a whole
// number from 1 to the shared table's most (fit_options' `most`; none: the
// 32-bit range's); svmh:badArgument
// naming it as `style` spells it, and its value (none: a value that is no
// number). Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_fit_count(std::string_view name,
                                                           std::optional<double> v,
                                                           option_style style);

// The same, naming the count `shown` (svmh_predict's 'H' is the horizon).
[[nodiscard]] std::optional<input_problem> check_fit_count_as(std::string_view name,
                                                              const std::string& shown,
                                                              std::optional<double> v);

// The ten settings from names and values, in order, set as set_named_value
// sets them (the priors' names are no settings' here: svmh:unknownSetting),
// starting from the defaults; with a series y, mu_init from it unless given
// (y empty or not finite: svmh:badSeries). Throws refusal.
[[nodiscard]] sampler_settings settings_by_name(
    const std::vector<std::pair<std::string, double>>& values, const arma::vec* y,
    option_style style);

// The kernel the request runs. Throws nothing.
[[nodiscard]] chain_kernel kernel_of(const fit_request& request);

// The checks that need no series, in this order: chains in 1..max_chains,
// threads in 0..max_threads, the horizon in 0..max_horizon (svmh:badArgument);
// scale finite and > 0 (svmh:badArgument); the controls (check_run_controls);
// the seeds of every chain in the 32-bit range (svmh:badControl); a model on
// the returns with the series as y, with the single kernel, or with
// regressors and a forecast without their future values (svmh:badModel);
// future values without a forecast (svmh:badArgument) or without regressors
// (svmh:badModel); priors given without a model on the returns
// (svmh:badArgument); the paths' thinning a whole number >= 1, and above 1
// only with every day of the paths kept (svmh:badArgument); the scales
// without Student-t errors (svmh:badModel). Each message names the options
// as `style` spells them. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_fit_request(const fit_request& request,
                                                             option_style style);

// What the chains of a fit run on.
struct prepared_fit {
  fit_request request;  // with the settings taken from the series and each chain's threads
  arma::vec returns;    // the returns (of prices, their log returns); empty for input y
  arma::vec y;          // y, or the log squares of the returns (of the observed days)
  std::vector<std::string> dates;        // one a value of y and of the returns, or none
  std::optional<returns_design> design;  // a model on the returns
  arma::mat future_regressors;           // the forecast's days, checked; empty: none
  std::vector<int32_t> seeds;            // one a chain
  int threads = 1;                       // chains at a time
  std::vector<std::string> parameter_names;
};

// The series the chains run on: the design's returns, or y.
[[nodiscard]] const arma::vec& chain_series(const prepared_fit& fit);

// The request made ready for its chains from the series as given (`values`:
// returns, prices or y; NaN a missing day of a model on the returns) and its
// dates (none, or one a value, as texts; prices' first date is dropped with
// the first price). check_fit_request first; then the dates' rule
// (svmh:badDates), the returns of prices, the model's design (regressors of
// one row a return), the run's check of the series, settings and controls
// (check_run_inputs, check_returns_inputs), mu_init from the series unless
// given, the check again with it, and a forecast the model can make
// (can_forecast, svmh:badModel) with the regressors' future values checked
// (future_regressors_of). Throws refusal with the first problem found.
[[nodiscard]] prepared_fit prepare_fit(const fit_request& request, const arma::vec& values,
                                       std::vector<std::string> dates, option_style style);

// What the chains keep of their draws besides the parameters, as
// chain_outputs_plan says (its seeds, threads and horizon, and the paths'
// thinning and days, h_1 and the scales, are the fit's).
// Refuses a fit whose outputs would not fit in memory, with `extra` bytes of
// the caller's, before anything runs (svmh:outOfMemory). Throws only
// std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_fit_memory(const prepared_fit& fit,
                                                            chain_outputs_plan plan,
                                                            double extra = 0);

// The rows (a chain's) and columns of the paths the fit keeps:
// kept_path_rows and kept_path_columns of its request. Throws nothing.
[[nodiscard]] std::pair<arma::uword, arma::uword> kept_path_shape(const prepared_fit& fit);

// Runs the fit's chains, plan.threads of them at a time as prepared, each
// keeping what the plan asks for, every chain's iterations done to
// `progress` (fit_progress_text words them) and `should_stop` asked, as
// run_chains has them. Throws as run_chains_with_outputs.
[[nodiscard]] chains_outcome run_fit(const prepared_fit& fit, chain_outputs_plan plan,
                                     const progress_report& progress,
                                     const stop_request& should_stop = {});

// A warning of the draws, with its identifier.
struct fit_warning {
  const char* id;
  std::string text;
};

// The warnings of a run's chains: a state that stopped being finite, chain
// by chain ("chain 2: ..." among several; svmh:nonFiniteDraws), and with
// `frozen_tracked` the points that never moved in some chain, once, named
// by the fit's dates and with remedies spelled in `style`
// (svmh:frozenPoints). Throws only std::bad_alloc.
[[nodiscard]] std::vector<fit_warning> fit_warnings(const prepared_fit& fit,
                                                    const std::vector<chain_draws>& chains,
                                                    bool frozen_tracked, option_style style);

// The forecast of the fit's chains from each draw's h_T: the model on y's law
// with its k, or the model on the returns' (forecast_model_of), on the
// stream of the request's forecast seed. Throws as forecast_from_chains.
[[nodiscard]] forecast_draws forecast_of_fit(const prepared_fit& fit,
                                             const std::vector<chain_draws>& chains);

// "chain 2: " for chain i (from 0) of several, "" for one. Throws only
// std::bad_alloc.
[[nodiscard]] std::string chain_prefix(std::size_t chains, std::size_t i);

}  // namespace svmh

#endif
