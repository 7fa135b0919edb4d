#ifndef SVMH_ROLLING_H
#define SVMH_ROLLING_H

// Rolling out-of-sample forecasts: for each origin t, a fit on the window of
// days up to t (all of them, or the last W), a forecast of the next H days,
// and the scores of what was then realised (predictive_scores.h). Each
// origin's fit is a fit of its own: its settings from its window and its own
// seed from the run's seed and t, so that an origin run alone gives the bits
// it gives among the others, on any machine share.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/chain_runs.h>
#include <svmh/fit_request.h>
#include <svmh/predictive_scores.h>
#include <svmh/returns_design.h>
#include <svmh/risk_measures.h>
#include <svmh/run_progress.h>
#include <svmh/sampler.h>

namespace svmh {

// Which origins, and what each forecasts.
struct roll_request {
  arma::uword first_origin = 0;  // t0, the first fit's last day (1-based)
  arma::uword last_origin = 0;   // the last origin at most; 0: the day before the series' last
  arma::uword step = 1;          // days between origins
  arma::uword window = 0;        // 0: expanding (days 1..t); W: moving (days t-W+1..t)
  int32_t horizon = 1;           // days scored after each origin
  // The share of the origins this run takes, for a run split over machines:
  // the origins numbered share_index, share_index + share_count, ... from 0.
  int32_t share_index = 0;
  int32_t share_count = 1;
};

// The origins of a request on a series of T days, increasing: t0, t0 + step,
// ... up to last_origin (T - 1 at most: an origin needs a day after it), and
// of those the run's share. Throws std::invalid_argument with a one-line
// reason: t0 < 1 or past T - 1, a window longer than t0 (the first window
// would not fit), step < 1, horizon < 1, last_origin below t0, a share
// index outside 0..share_count-1.
[[nodiscard]] std::vector<arma::uword> roll_origins(const roll_request& r, arma::uword T);

// A roll's count of days (its step, window or horizon), `shown` as the
// caller names it: a whole number from `least` to the shared table's
// max_roll_days; svmh:badArgument otherwise. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_roll_days(const std::string& shown, double v,
                                                           int least);

// An origin given as text: a date that the series' dates hold, a day's
// number (1-based), or a date between the series' first and last days: the
// first day on or after it, or with `last` (the last origin) the last on or
// before it, so a roll from a Saturday starts on the Monday. `what` names the option in
// the message. Throws std::invalid_argument.
[[nodiscard]] arma::uword origin_named(const std::string& text,
                                       const std::vector<std::string>& dates,
                                       const std::string& what, bool last = false);

// The seed of origin t's first chain (its chain i runs with this + i - 1):
// the run's seed and t mixed (a 64-bit finaliser), in 1..2^31 - 1 - chains,
// so that origins' chains neither repeat nor leave the 32-bit range.
[[nodiscard]] int32_t origin_seed(int32_t run_seed, arma::uword origin, int32_t chains);

// The series a roll runs on.
struct roll_series {
  arma::vec values;                // returns (NaN on a missing day of a model on the returns), or y
  bool values_are_y = false;       // the model on y fitted to y as given: y itself is scored
  std::vector<std::string> dates;  // one a value, or none
};

// The series of a roll from its whole series made ready as one fit
// (prepare_fit, which checks every option and the whole series first): the
// returns (of prices, their log returns) or y, with their dates.
[[nodiscard]] roll_series roll_series_of(const prepared_fit& whole);

// One origin's scores, a day ahead each.
struct origin_result {
  arma::uword origin = 0;
  int32_t seed = 0;             // of its first chain
  std::vector<day_score> days;  // steps 1..H; a day past the series' end is not scored
  run_health health;            // of the first chain that lost finiteness, else of chain 1
  // The fit's risk levels where the law is of a return (none for the model
  // on y fitted to y), and with them for each day the realised value the
  // scores score and its law's tail a level (NaN on a missing day).
  std::vector<double> risk_levels;
  std::vector<double> realised;              // one a day, with risk_levels
  std::vector<std::vector<tail_risk>> risk;  // [day][level], with risk_levels
};

// Fits origin t and scores its forecast, its chains one after another: the
// fit of the request (its settings as given, so that mu_init comes from
// each window unless given; its horizon and threads are the roll's) on the
// window, as prepare_fit makes it. An origin whose window leaves its model
// no forecast (an AR(1) mean after a missing last day, can_forecast) is not
// fitted, each of its days scored as missing (NaN);
// `stop` is asked as run_chains asks it. Throws std::invalid_argument for a
// window the fit refuses (its message begins "origin t: "), and what a run
// throws; a stop throws chains_stopped.
[[nodiscard]] origin_result score_origin(const roll_series& s, const fit_request& fit,
                                         const roll_request& r, arma::uword origin,
                                         const stop_request& stop = {});

// How far a roll has come, for its progress text: called on the calling
// thread as origins end.
using roll_progress = progress_report;

// Every origin of the request, `threads` origins at a time, each in a thread
// of its own; the results in the origins' order. The first failure of an
// origin stops the others and is thrown here (chains_stopped when the caller
// stopped the run through `should_stop`).
[[nodiscard]] std::vector<origin_result> run_roll(const roll_series& s, const fit_request& fit,
                                                  const roll_request& r, int threads,
                                                  const roll_progress& progress = {},
                                                  const stop_request& should_stop = {});

// The risk columns of a roll table at `levels`, each name after a comma
// (",realised,var_0.01,es_0.01,tail_sd_0.01,hit_0.01"); "" without a level.
[[nodiscard]] std::string roll_risk_header(const std::vector<double>& levels);

// The table of a roll, a row an origin and day ahead in that order:
// origin,step,log_score,crps,pit,covered; where the first origin has risk
// levels, realised and for each level A var_A,es_A,tail_sd_A,hit_A (hit 1
// when the realised value is at or below the VaR); where the series has
// dates, date (the scored day's); and for a roll of a mean with regressors
// (`conditional`) conditional_on, "the fit's regressors" on every row: each
// origin's days ahead forecast given the table's regressors of those days;
// numbers in their shortest round-trip form.
[[nodiscard]] std::string roll_table_csv(const std::vector<origin_result>& results,
                                         const std::vector<std::string>& dates,
                                         bool conditional = false);

// Whether a roll of `fit` forecasts conditional on the regressors (those of
// the fit's own table on the days ahead of each origin). Throws nothing.
[[nodiscard]] bool roll_is_conditional(const fit_request& fit);

// The progress line of a roll: "origins done 5/172, about 3 min left".
[[nodiscard]] std::string roll_progress_text(std::size_t done, std::size_t total, double seconds);

}  // namespace svmh

#endif
