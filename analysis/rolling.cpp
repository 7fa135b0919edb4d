/*
 * Evaluates a model by refitting it at a series of origins and scoring its forecasts of the days
 * that follow. run_roll lists the origins, runs score_origin for each as a task, and collects the
 * results in origin order. score_origin cuts the window that ends at the origin, fits it, and
 * scores each day ahead against the realised value, with tail risk where the law has any. An
 * origin's seed depends on the run's seed, the origin and the number of chains, so splitting the
 * origins into shares or threads does not change it. roll_table_csv writes the results out.
 */
#include <svmh/rolling.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <svmh/chain_outputs.h>
#include <svmh/draws_csv.h>
#include <svmh/error_ids.h>
#include <svmh/forecast_laws.h>
#include <svmh/input_check.h>
#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include <svmh/refusal.h>
#include <svmh/returns.h>
#include <svmh/run_progress.h>
#include <svmh/series_dates.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>
#include <svmh/task_threads.h>

namespace svmh {

namespace {

std::string day_text(arma::uword t) {
  return std::to_string(t);
}

// Prefixes every refusal with its origin, since a roll has many fits and the message alone would
// not tell which one failed.
[[noreturn]] void refuse(arma::uword origin, const std::string& why) {
  throw std::invalid_argument("origin " + day_text(origin) + ": " + why);
}

// One fit of an origin's window: its chains' draws, stacked chain after
// chain, with each draw's forecast.
struct origin_fit {
  arma::mat params;
  forecast_draws forecast;
  run_health health;
};

// The first chain's failure thrown, if one failed.
void check_run(const chains_outcome& run, arma::uword origin) {
  if (run.failure) {
    // A stop and a lack of memory keep their types: run_roll has to tell a stop from a real
    // failure. These two handlers must come before the std::exception one, which would otherwise
    // turn bad_alloc into a failed run.
    try {
      std::rethrow_exception(run.failure);
    } catch (const chains_stopped&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      refuse(origin, std::string("run failed: ") + e.what());
    }
  }
  if (run.stopped) {  // a stop leaves the draws part made: nothing to score
    throw chains_stopped();
  }
}

// Reports the first chain that met a non-finite value, so that trouble in a later chain is not
// hidden by a good first one. Failing that, the first chain speaks for all.
run_health health_of(const std::vector<chain_draws>& chains) {
  for (const chain_draws& c : chains) {
    if (c.health.first_non_finite_iteration > 0) {
      return c.health;
    }
  }
  return chains.empty() ? run_health{} : chains[0].health;
}

// The request of one origin's window: the roll's fit on returns or y, its
// seed the origin's, its chains one after another (a roll's threads run
// origins), its forecast the roll's horizon, drawn after the fit.
fit_request window_request(const fit_request& fit, bool values_are_y, int32_t seed) {
  fit_request w = fit;
  w.future_regressors.reset();
  // The roll's series are y or the returns already (of prices, made once).
  w.input = values_are_y ? series_kind::y : series_kind::returns;
  w.controls.seed = seed;
  w.threads = 1;
  // The horizon and future regressors are left out while the fit is prepared; fit_window puts them
  // back afterwards.
  w.horizon = 0;
  w.forecast_seed.reset();
  return w;
}

// The roll's fit on the days first..last (0-based) of the series: the
// regressors' rows of those days, undated (the window has no dates).
fit_request window_fit(const fit_request& fit, arma::uword first, arma::uword last) {
  fit_request w = fit;
  // Without regressors there are no rows to cut, and the request is passed on as it is.
  if (w.model.regressors.n_cols > 0) {
    w.model.regressors = fit.model.regressors.rows(first, last);
    w.model.regressor_dates.clear();
  }
  return w;
}

// One origin's window fitted and forecast `horizon` days, the regressors'
// rows of those days (none: no regressors) taken as known.
origin_fit fit_window(const arma::vec& window, bool values_are_y, const fit_request& fit,
                      int32_t horizon, const arma::mat& ahead, arma::uword origin, int32_t seed,
                      const stop_request& stop) {
  prepared_fit f;
  try {
    f = prepare_fit(window_request(fit, values_are_y, seed), window, {}, option_style::tool);
  } catch (const refusal& e) {
    refuse(origin, e.what());
  }
  // Set before the memory check, so that the check sees the horizon to be forecast.
  f.request.horizon = horizon;
  f.future_regressors = ahead;
  if (const auto problem = check_fit_memory(f, {})) {
    refuse(origin, "run refused: " + problem->message);
  }
  const chains_outcome run = run_fit(f, {}, {}, stop);
  // Must come before the forecast: a failed or stopped run has no complete set of draws to
  // forecast from.
  check_run(run, origin);
  forecast_draws forecast;
  try {
    forecast = forecast_of_fit(f, run.chains);
  } catch (const refusal& e) {
    refuse(origin, e.what());
  }
  return {stacked_params(run.chains), std::move(forecast), health_of(run.chains)};
}

// An origin whose window leaves its model no forecast (an AR(1) mean after a
// missing last day): each day ahead is scored as missing, as a missing day
// is, and nothing is fitted.
origin_result unforecastable_origin(arma::uword origin, int32_t seed, const roll_request& r,
                                    arma::uword T) {
  const double nan = std::nan("");
  origin_result result;
  result.origin = origin;
  result.seed = seed;
  // Lists the same days a fitted origin would, so the table has the same rows whether or not the
  // origin could be forecast.
  for (arma::uword j = 0; j < static_cast<arma::uword>(r.horizon) && origin + j < T; ++j) {
    result.days.push_back({nan, nan, nan, nan});
  }
  return result;
}

// A missing day's tails: its levels, every figure NaN.
std::vector<tail_risk> missing_tails(const std::vector<double>& levels) {
  const double nan = std::nan("");
  std::vector<tail_risk> tails;
  for (const double a : levels) {
    tails.push_back({a, nan, nan, nan});
  }
  return tails;
}

// Each day's realised value and tails, a missing day's NaN.
void add_missing_risk(origin_result& result, const std::vector<double>& levels) {
  // The levels are recorded even though nothing was computed: roll_table_csv takes its columns
  // from the first result, which may be an origin like this one.
  result.risk_levels = levels;
  for (std::size_t j = 0; j < result.days.size(); ++j) {
    result.realised.push_back(std::nan(""));
    result.risk.push_back(missing_tails(levels));
  }
}

// A day's realised value and, a level each, its var, es, tail_sd and hit;
// an origin without them (made elsewhere) gives NaN fields.
void append_risk_fields(std::string& out, const origin_result& o, std::size_t day,
                        std::size_t levels) {
  // Both the tails and the realised value must be there, otherwise the whole day is written as
  // NaN. The number of fields stays the same, so the columns keep their places.
  const bool held = day < o.risk.size() && day < o.realised.size();
  const double nan = std::nan("");
  const double realised = held ? o.realised[day] : nan;
  out += ',';
  append_number(out, realised);
  for (std::size_t l = 0; l < levels; ++l) {
    const bool level_held = held && l < o.risk[day].size();
    const tail_risk t = level_held ? o.risk[day][l] : tail_risk{nan, nan, nan, nan};
    // A hit is 1 or 0, and NaN when either side of the comparison is missing, so that a missing
    // day is not counted as a day without a hit.
    const double hit = std::isnan(realised) || std::isnan(t.value_at_risk)
                           ? nan
                           : (is_var_hit(realised, t.value_at_risk) ? 1 : 0);
    for (const double x : {t.value_at_risk, t.expected_shortfall, t.tail_sd, hit}) {
      out += ',';
      append_number(out, x);
    }
  }
}

}  // namespace

// The order of the columns must match the order in which append_risk_fields writes its values:
// realised once, then four fields for each level. Without levels there is no realised column
// either.
std::string roll_risk_header(const std::vector<double>& levels) {
  std::string out;
  if (levels.empty()) {
    return out;
  }
  out += ",realised";
  for (const double a : levels) {
    const std::string l = risk_level_text(a);
    out += ",var_" + l + ",es_" + l + ",tail_sd_" + l + ",hit_" + l;
  }
  return out;
}

std::vector<arma::uword> roll_origins(const roll_request& r, arma::uword T) {
  // Checked first because the bounds below use T - 1, which is unsigned and would wrap for an
  // empty series.
  if (T < 2) {
    throw std::invalid_argument("a rolling forecast needs two days at least");
  }
  if (r.first_origin < 1 || r.first_origin > T - 1) {
    throw std::invalid_argument("the first origin is day " + day_text(r.first_origin) +
                                ", but must lie in 1.." + day_text(T - 1) +
                                ": each origin needs a day after it");
  }
  if (r.step < 1) {
    throw std::invalid_argument("the step between origins must be 1 day at least");
  }
  if (r.horizon < 1) {
    throw std::invalid_argument("the horizon must be 1 day at least");
  }
  // Comparing with the first origin is enough, since later origins have more days behind them. A
  // window of 0 passes and means all days up to the origin.
  if (r.window > r.first_origin) {
    throw std::invalid_argument("the window of " + day_text(r.window) +
                                " days is longer than the days up to the first origin (" +
                                day_text(r.first_origin) + ")");
  }
  // A last origin of 0 stands for the last usable day, T - 1, and a larger one is cut back to it,
  // because an origin needs a day after it to score.
  const arma::uword last = r.last_origin == 0 ? T - 1 : std::min(r.last_origin, T - 1);
  if (last < r.first_origin) {
    throw std::invalid_argument("the last origin (" + day_text(r.last_origin) +
                                ") lies before the first (" + day_text(r.first_origin) + ")");
  }
  if (r.share_count < 1 || r.share_index < 0 || r.share_index >= r.share_count) {
    throw std::invalid_argument("the share " + std::to_string(r.share_index) + " of " +
                                std::to_string(r.share_count) +
                                " origins' shares does not exist: shares are numbered 0.." +
                                std::to_string(r.share_count - 1));
  }
  std::vector<arma::uword> origins;
  std::size_t n = 0;
  // n counts the origins of the whole roll, not of this share, so the shares take turns and
  // together cover each origin once. With T = 10, a first origin of 4 and a step of 2, the origins
  // are 4, 6 and 8; of two shares, share 0 gets 4 and 8, share 1 gets 6.
  for (arma::uword t = r.first_origin; t <= last; t += r.step, ++n) {
    if (n % static_cast<std::size_t>(r.share_count) == static_cast<std::size_t>(r.share_index)) {
      origins.push_back(t);
    }
  }
  return origins;
}

std::optional<input_problem> check_roll_days(const std::string& shown, double v, int least) {
  return whole_number_problem(shown, v, least, shared_constant_value("max_roll_days"));
}

// Turns a user's text into a day number counted from 1. An exact date is tried first, then a whole
// number, then a date between two of the series' days. A number is not checked against the length
// of the series here; roll_origins does that.
arma::uword origin_named(const std::string& text, const std::vector<std::string>& dates,
                         const std::string& what, bool last) {
  for (std::size_t t = 0; t < dates.size(); ++t) {
    if (dates[t] == text) {
      return t + 1;
    }
  }
  try {
    const int32_t day = parse_int32(text, what);
    if (day >= 1) {
      // A number below 1 and text that is no number both fall through to the date search, which
      // words the final refusal.
      return static_cast<arma::uword>(day);
    }
  } catch (const std::invalid_argument&) {
  }
  // A date within the series' days that is none of them: the next day, or
  // for the last origin the day before; one outside them is refused.
  const auto after = date_position(dates, text, false);
  const auto before = date_position(dates, text, true);
  // For a series with a Friday and the following Monday, the Saturday between them means Monday as
  // a first origin and Friday as a last one, so the roll stays within the span asked for.
  if (after && before) {
    return (last ? *before : *after) + 1;
  }
  // Only one neighbour means a date before the first day or after the last. With neither, the text
  // is not a date the series can place.
  if (after || before) {
    throw std::invalid_argument(what + " is " + printable_text(text) +
                                ", but the series' days run " + dates.front() + " .. " +
                                dates.back());
  }
  throw std::invalid_argument(what + " takes a day's number (from 1)" +
                              std::string(dates.empty() ? "" : " or a date") + ", not '" +
                              printable_text(text) + "'");
}

int32_t origin_seed(int32_t run_seed, arma::uword origin, int32_t chains) {
  // The run's seed fills the upper 32 bits and the origin is added below it, so different pairs
  // start from different values. The steps that follow are SplitMix64's mixing, which spreads
  // neighbouring origins far apart.
  uint64_t z = (static_cast<uint64_t>(static_cast<uint32_t>(run_seed)) << 32) +
               static_cast<uint64_t>(origin);
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  // Leaves space for the chain count above the seed. With 4 chains the result lies in
  // 1..2147483643, so adding up to 4 to it still fits an int32_t.
  const uint64_t room = 2147483647ULL - static_cast<uint64_t>(std::max(chains, 1));
  return static_cast<int32_t>(1 + z % room);
}

// Takes the series from the prepared fit, so that prices are converted to returns once for the
// whole roll and not again for each window.
roll_series roll_series_of(const prepared_fit& whole) {
  const bool y = whole.request.input == series_kind::y;
  return {y ? whole.y : whole.returns, y, whole.dates};
}

origin_result score_origin(const roll_series& s, const fit_request& fit, const roll_request& r,
                           arma::uword origin, const stop_request& stop) {
  const arma::uword T = s.values.n_elem;
  // roll_origins already keeps to these limits, but score_origin can be called directly, and the
  // unsigned subtractions below would wrap outside them.
  if (origin < 1 || origin >= T || (r.window > 0 && r.window > origin)) {
    refuse(origin, "no window of the series ends there with a day after it");
  }
  const arma::uword first = r.window > 0 ? origin - r.window : 0;  // 0-based
  // With origin 100 and a window of 60, first is 40 and the window holds indices 40..99, which are
  // days 41..100.
  const arma::vec window = s.values.subvec(first, origin - 1);
  const int32_t seed = origin_seed(fit.controls.seed, origin, fit.chains);
  const fit_request on_window = window_fit(fit, first, origin - 1);
  // With regressors the forecast is conditional on their rows of the days
  // ahead, which the table holds up to the series' last day: its horizon
  // ends there.
  int32_t horizon = r.horizon;
  arma::mat ahead;
  if (fit.model.regressors.n_cols > 0) {
    // With T = 100, origin 98 and a horizon of 5, last is 100, the horizon becomes 2, and rows 98
    // and 99 are used.
    const arma::uword last = std::min<arma::uword>(origin + static_cast<arma::uword>(r.horizon), T);
    horizon = static_cast<int32_t>(last - origin);
    ahead = fit.model.regressors.rows(origin, last - 1);
  }
  predictive_family family = predictive_family::log_chi_square;
  double centre = 0;  // subtracted from the realised values: the window's mean for d
  if (fit.model.on_returns) {
    // The design is built here only to learn whether the window allows a forecast and which law
    // its errors have. Doing it before the fit avoids sampling an origin that cannot be scored.
    returns_design design;
    try {
      design = make_returns_design(window, on_window.model);
    } catch (const refusal& e) {
      refuse(origin, e.what());
    }
    if (!can_forecast(design, fit.model)) {
      origin_result missing = unforecastable_origin(origin, seed, r, T);
      add_missing_risk(missing, fit.risk_levels);
      return missing;
    }
    family = design.model.errors == return_errors::student_t ? predictive_family::student_t
                                                             : predictive_family::normal;
  } else if (!s.values_are_y) {
    family = predictive_family::chi_return;
    // The mean is that of the window alone; using later days would let the forecast see the
    // future.
    centre = arma::mean(window);
  }
  const origin_fit f =
      fit_window(window, s.values_are_y, on_window, horizon, ahead, origin, seed, stop);
  origin_result result;
  result.origin = origin;
  result.seed = seed;
  result.health = f.health;
  // For a series of y the levels stay empty, which also leaves the risk columns out of the table.
  if (has_tail_risk(family)) {
    result.risk_levels = fit.risk_levels;
  }
  // The origin counts days from 1, so as a 0-based index it is already the first day ahead. The
  // bound by T also keeps j within the shortened horizon that regressors impose.
  for (arma::uword j = 0; j < static_cast<arma::uword>(r.horizon) && origin + j < T; ++j) {
    const double realised = s.values(origin + j) - centre;
    const predictive_mixture law =
        forecast_day_law(f.forecast, f.params, j, family, fit.settings.k);
    result.days.push_back(score_day(law, realised));
    if (!result.risk_levels.empty()) {
      result.realised.push_back(realised);
      // A day without a realised value gets NaN tails although its law exists, so the risk figures
      // are missing wherever the realised value is.
      result.risk.push_back(std::isnan(realised) ? missing_tails(result.risk_levels)
                                                 : tail_risks_of(law, result.risk_levels));
    }
  }
  return result;
}

std::vector<origin_result> run_roll(const roll_series& s, const fit_request& fit,
                                    const roll_request& r, int threads,
                                    const roll_progress& progress,
                                    const stop_request& should_stop) {
  const std::vector<arma::uword> origins = roll_origins(r, s.values.n_elem);
  // Both vectors have their full size before the tasks start, and each task writes only to its own
  // index, so no lock is needed and the order does not depend on which task ends first.
  std::vector<origin_result> results(origins.size());
  std::vector<std::exception_ptr> failures(origins.size());
  std::atomic<std::size_t> done{0};
  const auto start = std::chrono::steady_clock::now();
  std::size_t shown = 0;
  // Reports only when the count has changed. shown is an ordinary variable, so two threads must
  // not call this at once.
  auto show = [&] {
    const std::size_t now = done.load();
    if (progress && now != shown) {
      shown = now;
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      progress(now, origins.size(), elapsed.count());
    }
  };
  bool stopped = false;
  std::vector<char> started;
  run_tasks(
      origins.size(), threads,
      [&](std::size_t i, std::atomic<bool>& stop) {
        try {
          // The shared stop flag is passed down into the sampler, so an origin that is still
          // running ends early once another one fails or the user stops the roll.
          results[i] = score_origin(s, fit, r, origins[i], [&stop] { return stop.load(); });
          ++done;
        } catch (...) {
          // The exception is kept in the origin's slot and thrown again after the tasks have
          // ended. Raising the flag tells the others that their work is no longer needed.
          failures[i] = std::current_exception();
          stop = true;
        }
      },
      [&] {
        show();
        if (should_stop && should_stop()) {
          stopped = true;
          return true;
        }
        return false;
      },
      started, "the origins");
  // Origins that finished after the last poll are still reported.
  show();
  // Real failures go first. One failing origin makes the others end with a stop, and reporting
  // such a stop would hide the cause. Among several real failures the earliest origin's is thrown.
  for (const std::exception_ptr& failure : failures) {
    if (failure && !is_stop(failure)) {
      std::rethrow_exception(failure);
    }
  }
  // An origin that was stopped or did not start has an empty result, so the roll ends as stopped
  // and does not return a partly filled list.
  for (std::size_t i = 0; i < origins.size(); ++i) {
    if (stopped || !started[i] || failures[i]) {
      throw chains_stopped();
    }
  }
  return results;
}

// Future regressor rows are taken as known in such a roll, so its scores are conditional on them,
// and the table says so in a column of its own.
bool roll_is_conditional(const fit_request& fit) {
  return fit.model.on_returns && fit.model.regressors.n_cols > 0;
}

std::string roll_table_csv(const std::vector<origin_result>& results,
                           const std::vector<std::string>& dates, bool conditional) {
  // The first result decides the risk columns for the whole table; later results with fewer levels
  // are padded with NaN.
  const std::vector<double> levels =
      results.empty() ? std::vector<double>{} : results.front().risk_levels;
  std::string out = "origin,step,log_score,crps,pit,covered";
  out += roll_risk_header(levels);
  out += dates.empty() ? "" : ",date";
  out += conditional ? ",conditional_on\n" : "\n";
  for (const origin_result& o : results) {
    for (std::size_t j = 0; j < o.days.size(); ++j) {
      const day_score& d = o.days[j];
      out += day_text(o.origin) + "," + std::to_string(j + 1);
      for (const double x : {d.log_score, d.crps, d.pit, d.covered}) {
        out += ',';
        append_number(out, x);
      }
      if (!levels.empty()) {
        append_risk_fields(out, o, j, levels.size());
      }
      if (!dates.empty()) {
        // origin + j is the 0-based index of the day scored, so dates must cover the whole series
        // and not just the origins.
        out += "," + csv_field(dates[o.origin + j]);
      }
      out += conditional ? ",the fit's regressors\n" : "\n";
    }
  }
  return out;
}

std::string roll_progress_text(std::size_t done, std::size_t total, double seconds) {
  return progress_text("origins", done, total, seconds);
}

}  // namespace svmh
