// svmh_library's operations on rolling forecasts out of sample: the whole
// roll on the library's threads with its progress and Ctrl-C, one origin
// alone (for worker processes), the origins of a request, the table of
// scores, and the comparison of several models' tables. The series, what
// each origin fits and the request cross as three structs (series_of,
// fit_of, request_of); every number and text comes from the library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/chain_runs.h>
#include <svmh/comparison_text.h>
#include <svmh/error_ids.h>
#include <svmh/input_check.h>
#include <svmh/message_text.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/rolling.h>
#include <svmh/run_failure.h>
#include <svmh/run_health.h>
#include <svmh/sampler.h>
#include <svmh/score_comparison.h>
#include <svmh/settings_table.h>
#include <svmh/task_threads.h>
#include "library_arrays.h"
#include "library_operations.h"
#include "library_request.h"
#include "library_returns.h"

namespace svmh {

namespace {

// A roll's step, window or horizon, as the library's check_roll_days takes it.
arma::uword roll_days_of(const mxArray* a, const std::string& shown, int least) {
  const double v = scalar_of(a, shown.c_str());
  if (const auto p = check_roll_days(shown, v, least)) {
    throw operation_error{p->id, p->message};
  }
  return static_cast<arma::uword>(v);
}

const mxArray* needed_field(const mxArray* s, const char* name, const char* what) {
  const mxArray* a = mxIsStruct(s) ? mxGetField(s, 0, name) : nullptr;
  if (a == nullptr) {
    refuse(std::string(what) + " has no field '" + name + "'");
  }
  return a;
}

void check_struct(const mxArray* s, const char* what) {
  if (!mxIsStruct(s) || mxGetNumberOfElements(s) != 1) {
    refuse(std::string(what) + " must be a 1 x 1 struct");
  }
}

bool flag_of(const mxArray* a, const char* name) {
  if (!(mxIsLogicalScalar(a) || (mxIsDouble(a) && mxGetNumberOfElements(a) == 1 &&
                                 (mxGetScalar(a) == 0 || mxGetScalar(a) == 1)))) {
    refuse(std::string(name) + " must be true or false");
  }
  return mxIsLogical(a) ? mxIsLogicalScalarTrue(a) : mxGetScalar(a) == 1;
}

// The series: values (returns, NaN on a missing day of a model on the
// returns; or y), values_are_y, and dates ({} or one text a value).
roll_series series_of(const mxArray* s) {
  check_struct(s, "the series");
  roll_series out;
  const mxArray* values = needed_field(s, "values", "the series");
  if (!real_full_double(values) || (mxGetM(values) != 1 && mxGetN(values) != 1) ||
      mxGetNumberOfElements(values) == 0) {
    throw operation_error{ids::bad_series, "the series must be a non-empty real vector"};
  }
  out.values = vector_of(values, "the series");
  out.values_are_y = flag_of(needed_field(s, "values_are_y", "the series"), "values_are_y");
  out.dates =
      dates_of(needed_field(s, "dates", "the series"), static_cast<double>(out.values.n_elem));
  return out;
}

// What each origin fits: settings (the ten slots), given (the names of the
// settings given by name), n_iter, n_burn, n_thin, seed, chains, kernel
// ('single' or 'block') and model ([] for the model on y, else the choice of
// svmh_fit without priors: a roll takes the defaults' priors; regressors of
// the whole series give each origin's days ahead theirs); and, if given,
// choices, a cell {name, value, ...} of choice_table's (fix, sigma2_prior,
// sigma2_B, h0_scale) as svmh_fit takes them.
fit_request fit_of(const mxArray* f, const roll_series& s) {
  check_struct(f, "the fit");
  fit_request fit = default_fit_request();
  fit.input = s.values_are_y ? series_kind::y : series_kind::returns;
  const mxArray* settings = needed_field(f, "settings", "the fit");
  if (!real_full_double(settings) ||
      mxGetNumberOfElements(settings) < static_cast<std::size_t>(n_settings)) {
    throw operation_error{ids::bad_settings,
                          "settings must be a real double array of at least 10 elements (see help "
                          "svmh)"};
  }
  fit.settings = settings_from_slots(mxGetPr(settings), mxGetNumberOfElements(settings));
  for (const std::string& name : texts_of(needed_field(f, "given", "the fit"), "given")) {
    for (int slot = 0; slot < n_settings; ++slot) {
      fit.given[slot] = fit.given[slot] || name == settings_table[slot].name;
    }
  }
  fit.controls.n_iter = control_of(needed_field(f, "n_iter", "the fit"), "n_iter");
  fit.controls.n_burn = control_of(needed_field(f, "n_burn", "the fit"), "n_burn");
  fit.controls.n_thin = control_of(needed_field(f, "n_thin", "the fit"), "n_thin");
  fit.controls.seed = control_of(needed_field(f, "seed", "the fit"), "seed");
  fit.chains = int32_of(needed_field(f, "chains", "the fit"), "'chains'", 1);
  const std::string kernel = text_of(needed_field(f, "kernel", "the fit"), "'kernel'");
  try {
    fit.kernel = kernel_named(kernel, option_style::quoted);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  // The value at risk's levels, where the fit names them: [] for none.
  if (const mxArray* levels = mxGetField(f, 0, "risk_levels")) {
    fit.risk_levels = values_of(levels, "risk_levels");
    try {
      check_risk_levels(fit.risk_levels, "'risk_levels'");
    } catch (const std::invalid_argument& e) {
      throw operation_error{ids::bad_argument, e.what()};
    }
  }
  const mxArray* model = needed_field(f, "model", "the fit");
  if (mxGetNumberOfElements(model) > 0 || mxIsStruct(model)) {
    check_struct(model, "the model");
    for (int i = 0; i < mxGetNumberOfFields(model); ++i) {
      const std::string name = mxGetFieldNameByNumber(model, i);
      if (name != "tails" && name != "leverage" && name != "mean" && name != "regressors" &&
          name != "regressor_names" && name != "regressor_dates") {
        throw operation_error{ids::bad_model,
                              "a roll's model on the returns takes 'tails', 'leverage', 'mean' "
                              "and the regressors only, not '" +
                                  name + "'"};
      }
    }
    fit.model = choice_of(model);
    fit.kernel = chain_kernel::block;
  }
  if (const mxArray* choices = mxGetField(f, 0, "choices")) {
    set_request_values(fit, choices);
  }
  return fit;
}

// The request: from and to (texts: a day's number or a date of the series;
// to '' for the day before the series' last), step, window and horizon.
// Each refusal names its option, as the Octave functions call it.
roll_request request_of(const mxArray* q, const roll_series& s) {
  check_struct(q, "the request");
  roll_request r;
  try {
    r.first_origin =
        origin_named(text_of(needed_field(q, "from", "the request"), "'from'"), s.dates, "'from'");
    const std::string to = text_of(needed_field(q, "to", "the request"), "'to'");
    r.last_origin = to.empty() ? 0 : origin_named(to, s.dates, "'to'", true);
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
  r.step = roll_days_of(needed_field(q, "step", "the request"), "'step'", 1);
  r.window = roll_days_of(needed_field(q, "window", "the request"), "'window'", 0);
  r.horizon =
      static_cast<int32_t>(roll_days_of(needed_field(q, "horizon", "the request"), "'horizon'", 1));
  // The library's own check of the origins, a part at a time, so that its
  // reason comes with the option that it is about.
  const arma::uword T = s.values.n_elem;
  auto check_part = [T](const roll_request& part, const char* option) {
    try {
      static_cast<void>(roll_origins(part, T));
    } catch (const std::invalid_argument& e) {
      refuse(std::string(option) + ": " + e.what());
    }
  };
  roll_request part;
  part.first_origin = r.first_origin;
  check_part(part, "'from'");
  part.window = r.window;
  check_part(part, "'window'");
  part.last_origin = r.last_origin;
  check_part(part, "'to'");
  static_cast<void>(roll_origins(r, T));
  return r;
}

// The check of the whole series before a roll, as one fit of every day
// (prepare_fit), so that a bad setting or control is refused by name before
// any origin runs.
void check_whole_series(const roll_series& s, const fit_request& fit) {
  try {
    static_cast<void>(prepare_fit(fit, s.values, s.dates, option_style::quoted));
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
}

// An origin's failure as the module's error: the fit's refusal of a window
// ("origin t: ..."), or a run's failure named as every front end names it.
[[noreturn]] void rethrow_origin_failure() {
  try {
    throw;
  } catch (const host_exception&) {
    throw;
  } catch (const operation_error&) {
    throw;
  } catch (const std::invalid_argument& e) {
    throw operation_error{ids::origin_failed, e.what()};
  } catch (...) {
    const input_problem named = describe_run_failure(std::current_exception());
    throw operation_error{named.id, named.message};
  }
}

std::string origin_warning(const origin_result& o) {
  if (o.health.first_non_finite_iteration == 0) {
    return "";
  }
  return "origin " + std::to_string(o.origin) + ": " + non_finite_draws_warning(o.health);
}

// The realised values and risk columns of a roll's rows, as its table
// holds them (none where the roll has no risk levels).
roll_scores scores_of_results(const std::vector<origin_result>& results) {
  roll_scores s;
  if (results.empty() || results.front().risk_levels.empty()) {
    return s;
  }
  s = parse_roll_table(roll_table_csv(results, {}), "the roll");
  return s;
}

// Rows' risk columns as fields: realised (a column), risk_levels (a row),
// and var, es, tail_sd and hit, a row a day and a column a level.
void add_risk_columns(std::vector<std::pair<const char*, mxArray*>>& fields, const roll_scores& s) {
  if (s.risk.empty()) {
    return;
  }
  const arma::uword n = s.realised.size();
  const arma::uword levels = s.risk.size();
  arma::rowvec level(levels);
  arma::mat var(n, levels), es(n, levels), tail_sd(n, levels), hit(n, levels);
  for (arma::uword l = 0; l < levels; ++l) {
    level(l) = s.risk[l].level;
    var.col(l) = arma::vec(s.risk[l].var);
    es.col(l) = arma::vec(s.risk[l].es);
    tail_sd.col(l) = arma::vec(s.risk[l].tail_sd);
    hit.col(l) = arma::vec(s.risk[l].hit);
  }
  fields.emplace_back("realised", column_array(s.realised));
  fields.emplace_back("risk_levels", matrix_array(arma::mat(level)));
  fields.emplace_back("var", matrix_array(var));
  fields.emplace_back("es", matrix_array(es));
  fields.emplace_back("tail_sd", matrix_array(tail_sd));
  fields.emplace_back("hit", matrix_array(hit));
}

// The columns of a roll's rows, a row an origin and day ahead.
std::vector<std::pair<const char*, mxArray*>> row_columns(
    const std::vector<origin_result>& results) {
  std::vector<double> origin, step, log_score, crps, pit, covered;
  for (const origin_result& o : results) {
    for (std::size_t j = 0; j < o.days.size(); ++j) {
      origin.push_back(static_cast<double>(o.origin));
      step.push_back(static_cast<double>(j + 1));
      log_score.push_back(o.days[j].log_score);
      crps.push_back(o.days[j].crps);
      pit.push_back(o.days[j].pit);
      covered.push_back(o.days[j].covered);
    }
  }
  std::vector<std::pair<const char*, mxArray*>> columns = {{"origin", column_array(origin)},
                                                           {"step", column_array(step)},
                                                           {"log_score", column_array(log_score)},
                                                           {"crps", column_array(crps)},
                                                           {"pit", column_array(pit)},
                                                           {"covered", column_array(covered)}};
  add_risk_columns(columns, scores_of_results(results));
  return columns;
}

// The risk columns of rows that have them (risk_levels not empty): realised,
// and var, es, tail_sd, hit with a row a day and a column a level.
void read_risk_columns(const mxArray* rows, const std::string& what, roll_scores& s) {
  const mxArray* levels = mxGetField(rows, 0, "risk_levels");
  if (levels == nullptr || mxGetNumberOfElements(levels) == 0) {
    return;
  }
  const std::vector<double> level = values_of(levels, what + "'s risk_levels");
  const std::size_t n = s.origin.size();
  const auto column = [&](const char* name) {
    const mxArray* a = mxGetField(rows, 0, name);
    if (a == nullptr) {
      refuse(what + " has risk_levels but no column '" + name + "'");
    }
    const arma::mat m = matrix_of(a, what + "'s " + name);
    std::vector<double> v(m.begin(), m.end());  // column after column: a level after another
    if (m.n_rows != n || m.n_cols != (std::string(name) == "realised" ? 1 : level.size())) {
      refuse(what + "'s " + name + " must have a row a day" +
             (std::string(name) == "realised" ? "" : " and a column a risk level"));
    }
    return v;
  };
  s.realised = column("realised");
  const std::vector<double> var = column("var"), es = column("es"), tail_sd = column("tail_sd"),
                            hit = column("hit");
  for (std::size_t l = 0; l < level.size(); ++l) {
    const auto part = [&](const std::vector<double>& v) {
      return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(l * n),
                                 v.begin() + static_cast<std::ptrdiff_t>((l + 1) * n));
    };
    s.risk.push_back({level[l], part(var), part(es), part(tail_sd), part(hit)});
  }
}

// Rows as svmh_roll gives them (or as read from a table): origin, step,
// log_score, crps, pit, covered, columns of one length; a field date, when
// there, is not read.
roll_scores scores_of(const mxArray* rows, const std::string& what) {
  if (!mxIsStruct(rows) || mxGetNumberOfElements(rows) != 1) {
    refuse(what +
           " must be a 1 x 1 struct of columns (origin, step, log_score, crps, pit, "
           "covered), as svmh_roll gives them");
  }
  const char* const fields[] = {"origin", "step", "log_score", "crps", "pit", "covered"};
  std::vector<std::vector<double>> columns;
  for (const char* name : fields) {
    const mxArray* a = mxGetField(rows, 0, name);
    if (a == nullptr) {
      refuse(what + " has no column '" + name + "'");
    }
    columns.push_back(values_of(a, what + "'s " + name));
    if (columns.back().size() != columns[0].size()) {
      refuse(what + "'s columns differ in length");
    }
  }
  roll_scores s;
  for (std::size_t i = 0; i < columns[0].size(); ++i) {
    const double origin = columns[0][i];
    const double step = columns[1][i];
    if (!(origin >= 1 && origin <= 4e15 && origin == std::trunc(origin)) ||
        !(step >= 1 && step <= std::numeric_limits<int32_t>::max() && step == std::trunc(step))) {
      refuse(what + "'s row " + std::to_string(i + 1) +
             ": origin and step must be whole numbers from 1");
    }
    s.origin.push_back(static_cast<arma::uword>(origin));
    s.step.push_back(static_cast<int32_t>(step));
    s.log_score.push_back(columns[2][i]);
    s.crps.push_back(columns[3][i]);
    s.pit.push_back(columns[4][i]);
    s.covered.push_back(columns[5][i]);
  }
  // The scored days' dates, where the rows have them as texts (as the
  // tables write them: svmh_compare makes them so); a roll's own numbers are
  // left to the plots that take them.
  const mxArray* dates = mxGetField(rows, 0, "date");
  if (dates != nullptr && mxIsCell(dates)) {
    s.date = texts_of(dates, "the rows' dates");
  }
  read_risk_columns(rows, what, s);
  return s;
}

}  // namespace

// origins = svmh_library('roll_origins', series, fit, request): the origins
// of the request, increasing, once the tool's checks have passed.
void roll_origins_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'roll_origins' takes the series, the fit and the request");
  }
  const roll_series s = series_of(prhs[1]);
  const fit_request fit = fit_of(prhs[2], s);
  const roll_request r = request_of(prhs[3], s);
  check_whole_series(s, fit);
  std::vector<double> origins;
  for (const arma::uword t : roll_origins(r, s.values.n_elem)) {
    origins.push_back(static_cast<double>(t));
  }
  plhs[0] = column_array(origins);
}

// [rows, table] = svmh_library('roll', series, fit, request, threads,
// progress): every origin, `threads` at a time (0: a processor each), the
// origins done shown in the console (progress 0: nothing, 1: a line each,
// 2: one line redrawn) and Ctrl-C stopping the run as it stops svmh.
void roll_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 6) {
    refuse("'roll' takes the series, the fit, the request, the threads and the progress");
  }
  const roll_series s = series_of(prhs[1]);
  const fit_request fit = fit_of(prhs[2], s);
  const roll_request r = request_of(prhs[3], s);
  int threads = int32_of(prhs[4], "'threads'", 0);
  const int32_t progress = int32_of(prhs[5], "the progress", 0);
  if (progress > 2) {
    refuse("the progress must be 0 (none), 1 (a line each) or 2 (one line redrawn)");
  }
  check_whole_series(s, fit);
  if (threads == 0) {
    threads = static_cast<int>(available_processors());
  }
  const std::size_t n = roll_origins(r, s.values.n_elem).size();
  host_console console;
  auto flush = [] { host_call([] { mexEvalString("fflush(stdout);"); }); };
  if (progress > 0) {
    console.show(("svmh_roll: " + std::to_string(n) + " origins, " +
                  std::to_string(std::min<std::size_t>(static_cast<std::size_t>(threads), n)) +
                  " at a time\n")
                     .c_str());
    flush();
  }
  roll_progress shown;
  if (progress > 0) {
    shown = [&](std::size_t done, std::size_t total, double seconds) {
      const std::string text = "svmh_roll: " + roll_progress_text(done, total, seconds);
      console.show(progress == 2 ? ("\r" + text + "\033[K" + (done == total ? "\n" : "")).c_str()
                                 : (text + "\n").c_str());
      flush();
    };
  }
  std::vector<origin_result> results;
  try {
    results = run_roll(s, fit, r, threads, shown, [&console] {
      console.poll();
      return false;
    });
  } catch (...) {
    rethrow_origin_failure();
  }
  for (const origin_result& o : results) {
    const std::string warning = origin_warning(o);
    if (!warning.empty()) {
      host_call([&] { mexWarnMsgIdAndTxt(ids::non_finite_draws, "%s", warning.c_str()); });
    }
  }
  plhs[0] = struct_array(row_columns(results));
  if (nlhs > 1) {
    plhs[1] = text_array(roll_table_csv(results, s.dates, roll_is_conditional(fit)));
  }
}

// o = svmh_library('roll_origin', series, fit, request, t): origin t alone,
// the bits it gives inside a roll: its rows (origin, step, log_score, crps,
// pit, covered, a day ahead each), the seed of its first chain, and warning
// (the non-finite draws', or '').
void roll_origin_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 5) {
    refuse("'roll_origin' takes the series, the fit, the request and the origin");
  }
  const roll_series s = series_of(prhs[1]);
  const fit_request fit = fit_of(prhs[2], s);
  const roll_request r = request_of(prhs[3], s);
  const auto t = static_cast<arma::uword>(int32_of(prhs[4], "the origin", 1));
  host_console console;
  origin_result o;
  try {
    o = score_origin(s, fit, r, t, [&console] {
      console.poll();
      return false;
    });
  } catch (...) {
    rethrow_origin_failure();
  }
  std::vector<std::pair<const char*, mxArray*>> fields = row_columns({o});
  fields.insert(fields.begin() + 1, {"seed", mxCreateDoubleScalar(static_cast<double>(o.seed))});
  fields.emplace_back("warning", text_array(origin_warning(o)));
  plhs[0] = struct_array(fields);
}

// table = svmh_library('roll_table', rows, dates): the table of a roll's
// rows (a row an origin and day ahead, the origins increasing, each's days
// 1, 2, ...), with the scored days' dates from dates ({} or one text a day
// of the series).
void roll_table_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'roll_table' takes the rows and the series' dates");
  }
  const roll_scores rows = scores_of(prhs[1], "the rows");
  std::vector<std::string> dates;
  if (mxGetNumberOfElements(prhs[2]) > 0) {
    dates = texts_of(prhs[2], "the dates");
  }
  std::vector<origin_result> results;
  for (std::size_t i = 0; i < rows.origin.size(); ++i) {
    const bool next_origin = results.empty() || rows.origin[i] != results.back().origin;
    if (next_origin && !results.empty() && rows.origin[i] < results.back().origin) {
      refuse("the rows' origins must be increasing (row " + std::to_string(i + 1) + ")");
    }
    if (next_origin) {
      results.emplace_back();
      results.back().origin = rows.origin[i];
    }
    origin_result& o = results.back();
    if (static_cast<std::size_t>(rows.step[i]) != o.days.size() + 1) {
      refuse("row " + std::to_string(i + 1) + ": origin " + std::to_string(o.origin) +
             "'s days ahead must be 1, 2, ... in order");
    }
    if (!dates.empty() && o.origin + o.days.size() >= dates.size()) {
      refuse("row " + std::to_string(i + 1) + " scores day " +
             std::to_string(o.origin + o.days.size() + 1) + ", but the series has " +
             std::to_string(dates.size()) + " dates");
    }
    o.days.push_back({rows.log_score[i], rows.crps[i], rows.pit[i], rows.covered[i]});
    if (!rows.risk.empty()) {
      for (const risk_columns& c : rows.risk) {
        if (o.days.size() == 1) {
          o.risk_levels.push_back(c.level);
        }
      }
      o.realised.push_back(rows.realised[i]);
      std::vector<tail_risk> tails;
      for (const risk_columns& c : rows.risk) {
        tails.push_back({c.level, c.var[i], c.es[i], c.tail_sd[i]});
      }
      o.risk.push_back(tails);
    }
  }
  plhs[0] = text_array(roll_table_csv(results, dates));
}

// text = svmh_library('roll_progress_text', done, total, seconds).
void roll_progress_text_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'roll_progress_text' takes the origins done, their number and the seconds so far");
  }
  const auto done = static_cast<std::size_t>(int32_of(prhs[1], "the origins done", 0));
  const auto total = static_cast<std::size_t>(int32_of(prhs[2], "the origins", 0));
  const double seconds = scalar_of(prhs[3], "the seconds");
  plhs[0] = text_array(roll_progress_text(done, total, seconds));
}

// rows = svmh_library('read_roll_table', text, name): a roll's table as the
// tool and svmh_roll write it, as columns (date a cell of texts, {} without).
void read_roll_table_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'read_roll_table' takes the table's text and its name");
  }
  roll_scores s;
  try {
    s = parse_roll_table(bytes_of(prhs[1]), text_of(prhs[2], "the name"));
  } catch (const std::invalid_argument& e) {
    throw operation_error{ids::bad_table, e.what()};
  }
  std::vector<double> origin(s.origin.begin(), s.origin.end());
  std::vector<double> step(s.step.begin(), s.step.end());
  std::vector<std::pair<const char*, mxArray*>> fields = {{"origin", column_array(origin)},
                                                          {"step", column_array(step)},
                                                          {"log_score", column_array(s.log_score)},
                                                          {"crps", column_array(s.crps)},
                                                          {"pit", column_array(s.pit)},
                                                          {"covered", column_array(s.covered)},
                                                          {"date", texts_array(s.date)}};
  add_risk_columns(fields, s);
  plhs[0] = struct_array(fields);
}

namespace {

// The backtests of a comparison's rows, a row a model, day ahead and level:
// model, step, level, days, hits, hit_rate and the tests' figures.
mxArray* backtest_columns(const std::vector<comparison_row>& rows,
                          const std::vector<std::string>& names) {
  std::vector<std::string> model;
  std::vector<double> step, level, days, hits, rate, kupiec_lr, kupiec_p, ind_lr, ind_p, cc_lr,
      cc_p, z2, z2_p;
  for (const comparison_row& row : rows) {
    for (const risk_backtest& b : row.risk) {
      model.push_back(names[row.model]);
      step.push_back(row.scores.step);
      level.push_back(b.level);
      days.push_back(static_cast<double>(b.days));
      hits.push_back(static_cast<double>(b.hits));
      rate.push_back(b.hit_rate);
      kupiec_lr.push_back(b.kupiec_lr);
      kupiec_p.push_back(b.kupiec_p);
      ind_lr.push_back(b.independence_lr);
      ind_p.push_back(b.independence_p);
      cc_lr.push_back(b.conditional_lr);
      cc_p.push_back(b.conditional_p);
      z2.push_back(b.z2);
      z2_p.push_back(b.z2_p);
    }
  }
  return struct_array({{"model", texts_array(model)},
                       {"step", column_array(step)},
                       {"level", column_array(level)},
                       {"days", column_array(days)},
                       {"hits", column_array(hits)},
                       {"hit_rate", column_array(rate)},
                       {"kupiec_lr", column_array(kupiec_lr)},
                       {"kupiec_p", column_array(kupiec_p)},
                       {"independence_lr", column_array(ind_lr)},
                       {"independence_p", column_array(ind_p)},
                       {"conditional_lr", column_array(cc_lr)},
                       {"conditional_p", column_array(cc_p)},
                       {"z2", column_array(z2)},
                       {"z2_p", column_array(z2_p)}});
}

}  // namespace

// [rows, table, text] = svmh_library('compare_rolls', tables, names): the
// models' tables (a cell of rows as svmh_roll gives them) compared, each
// against the first; rows in the table's order, a column each of its fields;
// the table as CSV and as the aligned text svmh --compare prints.
void compare_rolls_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3 || !mxIsCell(prhs[1])) {
    refuse("'compare_rolls' takes a cell of the models' rows and their names");
  }
  std::vector<roll_scores> models;
  for (std::size_t m = 0; m < mxGetNumberOfElements(prhs[1]); ++m) {
    const mxArray* rows = mxGetCell(prhs[1], static_cast<mwIndex>(m));
    if (rows == nullptr) {
      refuse("model " + std::to_string(m + 1) + " has no rows");
    }
    models.push_back(scores_of(rows, "model " + std::to_string(m + 1)));
  }
  const std::vector<std::string> names = texts_of(prhs[2], "the names");
  std::vector<comparison_row> rows;
  try {
    rows = compare_models(models, names);
  } catch (const std::invalid_argument& e) {
    throw operation_error{ids::bad_comparison, e.what()};
  }
  std::vector<std::string> model;
  std::vector<double> step, scored, sum, crps, coverage, diff, se, statistic, p;
  for (const comparison_row& row : rows) {
    model.push_back(names[row.model]);
    step.push_back(row.scores.step);
    scored.push_back(static_cast<double>(row.scores.scored));
    sum.push_back(row.scores.log_score_sum);
    crps.push_back(row.scores.crps_mean);
    coverage.push_back(row.scores.coverage);
    diff.push_back(row.against_first.sum);
    se.push_back(row.against_first.sum_se);
    statistic.push_back(row.against_first.statistic);
    p.push_back(row.against_first.p_value);
  }
  plhs[0] = struct_array({{"model", texts_array(model)},
                          {"step", column_array(step)},
                          {"scored", column_array(scored)},
                          {"log_score_sum", column_array(sum)},
                          {"crps_mean", column_array(crps)},
                          {"coverage", column_array(coverage)},
                          {"log_score_diff", column_array(diff)},
                          {"diff_se", column_array(se)},
                          {"dm_statistic", column_array(statistic)},
                          {"p_value", column_array(p)}});
  if (nlhs > 1) {
    plhs[1] = text_array(comparison_table_csv(rows, names));
  }
  if (nlhs > 2) {
    plhs[2] = text_array(comparison_table_text(rows, names));
  }
  if (nlhs > 3) {
    plhs[3] = backtest_columns(rows, names);
  }
}

// d = svmh_library('cumulative_difference', rows_a, rows_b, step): b's log
// score less a's on day `step` ahead, summed over the origins both scored, in
// their order: d.origin and d.sum, columns (what a comparison's plot draws).
void cumulative_difference_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'cumulative_difference' takes two models' rows and the day ahead");
  }
  const roll_scores a = scores_of(prhs[1], "model 1");
  const roll_scores b = scores_of(prhs[2], "model 2");
  const std::vector<double> step = values_of(prhs[3], "the day ahead");
  if (step.size() != 1 || !(step[0] >= 1 && step[0] <= 1e9 && step[0] == std::trunc(step[0]))) {
    refuse("the day ahead must be one whole number from 1");
  }
  const cumulative_difference d =
      cumulative_log_score_difference(a, b, static_cast<int32_t>(step[0]));
  const std::vector<double> origins(d.origins.begin(), d.origins.end());
  plhs[0] = struct_array({{"origin", column_array(origins)}, {"sum", column_array(d.sum)}});
}

// u = svmh_library('pit_uniformity', pit): n, statistic and p_value of the
// Kolmogorov-Smirnov test of the PIT values (NaN left out) against the
// uniform law.
void pit_uniformity_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'pit_uniformity' takes the PIT values");
  }
  const std::vector<double> pit =
      mxGetNumberOfElements(prhs[1]) == 0 ? std::vector<double>{} : values_of(prhs[1], "the PIT");
  uniformity_test u;
  try {
    u = pit_uniformity(pit);
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
  plhs[0] = struct_array({{"n", mxCreateDoubleScalar(static_cast<double>(u.n))},
                          {"statistic", mxCreateDoubleScalar(u.statistic)},
                          {"p_value", mxCreateDoubleScalar(u.p_value)}});
}

}  // namespace svmh
