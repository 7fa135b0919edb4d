// The extension's rolling forecasts: the library's origins of a request, a
// roll on its threads with the interpreter's lock released (its progress
// handed to a Python callable, Ctrl-C stopping every origin), one origin
// alone, the table of a roll, its reader, the comparison of several rolls
// and the PIT's uniformity. The Python layer reads and checks the options;
// every number and text here is the library's.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/chain_runs.h>
#include <svmh/comparison_text.h>
#include <svmh/error_ids.h>
#include <svmh/refusal.h>
#include <svmh/risk_measures.h>
#include <svmh/rolling.h>
#include <svmh/run_error.h>
#include <svmh/run_failure.h>
#include <svmh/run_health.h>
#include <svmh/score_comparison.h>
#include <svmh/task_threads.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_console.h"
#include "python_request.h"
#include "python_returns.h"
#include "python_texts.h"

namespace svmh {

namespace {

// The request and the fit as the Python layer hands them over (a dict each),
// checked there for their types.
roll_request request_of(const py::dict& r) {
  roll_request request;
  request.first_origin = r["first"].cast<arma::uword>();
  request.last_origin = r["last"].cast<arma::uword>();
  request.step = r["step"].cast<arma::uword>();
  request.window = r["window"].cast<arma::uword>();
  request.horizon = r["horizon"].cast<int32_t>();
  return request;
}

// The whole series of a roll made ready as one fit of every day, which
// checks the request and the series before any origin runs: values as given
// (returns, prices or y) under the fit request (python_request.h).
prepared_fit whole_series(const vector_in& values, const std::vector<std::string>& dates,
                          const py::dict& fit) {
  return prepare_fit(request_of_dict(fit), vector_of(values), dates, option_style::keyword);
}

// A failure of an origin's fit, with the library's words: RunError
// svmh:runFailed ("origin t: ...") for a window the fit refuses, else the
// run's own identifier. Running out of memory goes on as MemoryError.
[[noreturn]] void raise_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::invalid_argument& e) {
    throw run_error(ids::run_failed, e.what());
  } catch (...) {
    const input_problem named = describe_run_failure(std::current_exception());
    throw run_error(named.id, named.message);
  }
}

// Runs `work` with the interpreter's lock released; then raises what Python
// raised meanwhile (a progress callable's exception, Ctrl-C) or the work's failure.
template <typename Work>
void run_unlocked(python_side& side, Work work) {
  std::exception_ptr failure;
  {
    py::gil_scoped_release unlocked;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (side.raised) {
    side.raise_again();
  }
  if (failure) {
    raise_failure(failure);
  }
}

// A model's scores a day ahead as the columns of a row: the comparison's
// rows and a roll's own scores name them alike.
void put_scores(py::dict& row, const model_step_summary& s) {
  row["step"] = s.step;
  row["scored"] = s.scored;
  row["log_score_sum"] = s.log_score_sum;
  row["crps_mean"] = s.crps_mean;
  row["coverage"] = s.coverage;
}

// The outcome as Python takes it: the table's text (the tool's --roll-out),
// each origin's first seed, and the warnings of origins whose state stopped
// being finite.
py::dict outcome_of(const std::vector<origin_result>& results,
                    const std::vector<std::string>& dates, bool conditional) {
  std::vector<arma::uword> origins;
  std::vector<int32_t> seeds;
  std::vector<std::string> warnings;
  for (const origin_result& r : results) {
    origins.push_back(r.origin);
    seeds.push_back(r.seed);
    if (r.health.first_non_finite_iteration > 0) {
      warnings.push_back("origin " + std::to_string(r.origin) + ": " +
                         non_finite_draws_warning(r.health));
    }
  }
  py::dict out;
  out["table"] = roll_table_csv(results, dates, conditional);
  out["conditional_on"] = conditional ? py::object(py::str("the fit's regressors")) : py::none();
  out["origins"] = origins;
  out["seeds"] = seeds;
  out["warnings"] = warnings;
  return out;
}

// Every origin of the request, `threads` at a time (0: one a processor);
// `progress` (a callable of done, total and seconds, or None) is called on
// this thread as origins end.
py::dict roll(const vector_in& values, const std::vector<std::string>& dates,
              const py::dict& fit_in, const py::dict& request_in, int threads,
              const py::object& progress) {
  const roll_series s = roll_series_of(whole_series(values, dates, fit_in));
  const fit_request fit = request_of_dict(fit_in);
  const roll_request r = request_of(request_in);
  const int n = threads > 0 ? threads : static_cast<int>(available_processors());
  python_side side;
  const roll_progress shown = side.reporter(progress);
  std::vector<origin_result> results;
  run_unlocked(side, [&] {
    results = run_roll(s, fit, r, n, shown, [&side] { return side.should_stop(); });
  });
  return outcome_of(results, s.dates, roll_is_conditional(fit));
}

// One origin alone, its chains one after another: the rows it has in a whole
// roll, to the bit.
py::dict roll_origin(const vector_in& values, const std::vector<std::string>& dates,
                     const py::dict& fit_in, const py::dict& request_in, arma::uword origin) {
  const roll_series s = roll_series_of(whole_series(values, dates, fit_in));
  const fit_request fit = request_of_dict(fit_in);
  const roll_request r = request_of(request_in);
  python_side side;
  origin_result result;
  run_unlocked(side, [&] {
    result = score_origin(s, fit, r, origin, [&side] { return side.should_stop(); });
  });
  return outcome_of({result}, s.dates, roll_is_conditional(fit));
}

// The columns of a roll table: origin, step, log_score, crps, pit, covered
// (numpy arrays) and date (texts, empty without dates).
py::dict scores_dict(const roll_scores& s) {
  py::dict out;
  out["origin"] = s.origin;
  out["step"] = s.step;
  out["log_score"] = vector_array(s.log_score);
  out["crps"] = vector_array(s.crps);
  out["pit"] = vector_array(s.pit);
  out["covered"] = vector_array(s.covered);
  py::list dates;
  for (const std::string& d : s.date) {
    dates.append(text_of_bytes(d));
  }
  out["date"] = dates;
  // The risk columns, where the table has them: realised, the levels, and
  // var, es, tail_sd and hit a list of columns, one a level.
  std::vector<double> levels;
  py::list var, es, tail_sd, hit;
  for (const risk_columns& c : s.risk) {
    levels.push_back(c.level);
    var.append(vector_array(c.var));
    es.append(vector_array(c.es));
    tail_sd.append(vector_array(c.tail_sd));
    hit.append(vector_array(c.hit));
  }
  out["realised"] = vector_array(s.realised);
  out["risk_levels"] = levels;
  out["var"] = var;
  out["es"] = es;
  out["tail_sd"] = tail_sd;
  out["hit"] = hit;
  return out;
}

// The comparison of the tables (texts of roll tables, named `sources` in the
// reader's messages) under `names`: its CSV text, its aligned text (what
// svmh --compare prints), and per model a row a day ahead of the summary
// and, from the second model on, of the difference against the first.
py::dict compare_rolls(const py::list& texts, const py::list& sources,
                       const std::vector<std::string>& names) {
  if (texts.size() != sources.size()) {
    throw std::invalid_argument("compare_rolls: one source a table");
  }
  // The identifiers of Octave's svmh_compare for the same refusals.
  std::vector<roll_scores> models;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    try {
      models.push_back(parse_roll_table(bytes_of_text(texts[i]), bytes_of_text(sources[i])));
    } catch (const std::invalid_argument& e) {
      throw refusal(ids::bad_table, e.what());
    }
  }
  std::vector<comparison_row> compared;
  try {
    compared = compare_models(models, names);
  } catch (const std::invalid_argument& e) {
    throw refusal(ids::bad_comparison, e.what());
  }
  py::list rows;
  for (const comparison_row& r : compared) {
    py::dict row;
    row["model"] = r.model;
    put_scores(row, r.scores);
    if (r.model > 0) {
      const score_difference& d = r.against_first;
      row["origins"] = d.origins;
      row["log_score_diff"] = d.sum;
      row["diff_se"] = d.sum_se;
      row["dm_statistic"] = d.statistic;
      row["p_value"] = d.p_value;
      row["hac_lags"] = d.hac_lags;
    }
    rows.append(row);
  }
  // The backtests, a row a model, day ahead and level of its risk columns.
  py::list backtests;
  for (const comparison_row& r : compared) {
    for (const risk_backtest& b : r.risk) {
      py::dict row;
      row["model"] = r.model;
      row["step"] = r.scores.step;
      row["level"] = b.level;
      row["days"] = b.days;
      row["hits"] = b.hits;
      row["hit_rate"] = b.hit_rate;
      row["kupiec_lr"] = b.kupiec_lr;
      row["kupiec_p"] = b.kupiec_p;
      row["independence_lr"] = b.independence_lr;
      row["independence_p"] = b.independence_p;
      row["conditional_lr"] = b.conditional_lr;
      row["conditional_p"] = b.conditional_p;
      row["z2"] = b.z2;
      row["z2_p"] = b.z2_p;
      backtests.append(row);
    }
  }
  py::dict out;
  out["backtests"] = backtests;
  out["csv"] = comparison_table_csv(compared, names);
  out["text"] = comparison_table_text(compared, names);
  out["rows"] = rows;
  out["origin_step"] = origin_step_of(models[0]);
  return out;
}

// A table's origins, days ahead and log scores as the comparison reads them
// (the other scores are not read: NaN).
roll_scores scores_of_columns(const vector_in& origin, const vector_in& step,
                              const vector_in& log_score) {
  const arma::vec o = vector_of(origin), j = vector_of(step), l = vector_of(log_score);
  if (j.n_elem != o.n_elem || l.n_elem != o.n_elem) {
    throw std::invalid_argument("origins, days ahead and log scores differ in length");
  }
  roll_scores s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (arma::uword i = 0; i < o.n_elem; ++i) {
    s.origin.push_back(static_cast<arma::uword>(o(i)));
    s.step.push_back(static_cast<int32_t>(j(i)));
    s.log_score.push_back(l(i));
  }
  s.crps.assign(o.n_elem, nan);
  s.pit.assign(o.n_elem, nan);
  s.covered.assign(o.n_elem, nan);
  return s;
}

}  // namespace

void add_rolling_bindings(py::module_& m) {
  // The origins of a request on a series of T days; ValueError with the
  // library's reason for a request it refuses.
  m.def(
      "roll_origins",
      [](const py::dict& request, arma::uword T) { return roll_origins(request_of(request), T); },
      py::arg("request"), py::arg("T"));
  m.def("available_processors", &available_processors);
  m.def("origin_named", &origin_named, py::arg("text"), py::arg("dates"), py::arg("what"),
        py::arg("last") = false);
  // None, or the (identifier, message) of a roll's step, window or horizon
  // out of its range.
  m.def(
      "check_roll_days",
      [](const std::string& shown, double v,
         int least) -> std::optional<std::pair<std::string, std::string>> {
        if (const auto p = check_roll_days(shown, v, least)) {
          return std::make_pair(std::string(p->id), p->message);
        }
        return std::nullopt;
      },
      py::arg("shown"), py::arg("v"), py::arg("least"));
  m.def("origin_seed", &origin_seed, py::arg("run_seed"), py::arg("origin"), py::arg("chains"));
  m.def("roll", &roll, py::arg("values"), py::arg("dates"), py::arg("fit"), py::arg("request"),
        py::arg("threads"), py::arg("progress"));
  m.def("roll_origin", &roll_origin, py::arg("values"), py::arg("dates"), py::arg("fit"),
        py::arg("request"), py::arg("origin"));
  m.def("risk_level_text", &risk_level_text, py::arg("level"));
  m.def("roll_progress_text", &roll_progress_text, py::arg("done"), py::arg("total"),
        py::arg("seconds"));
  m.def(
      "parse_roll_table",
      [](const py::object& text, const py::object& name) {
        try {
          return scores_dict(parse_roll_table(bytes_of_text(text), bytes_of_text(name)));
        } catch (const std::invalid_argument& e) {
          throw refusal(ids::bad_table, e.what());
        }
      },
      py::arg("text"), py::arg("name"));
  m.def("compare_rolls", &compare_rolls, py::arg("texts"), py::arg("sources"), py::arg("names"));
  // One roll's scores a day ahead (step, scored, log_score_sum, crps_mean,
  // coverage), as a comparison summarises each model's: a roll's own view.
  m.def(
      "roll_score_summary",
      [](const py::object& text) {
        py::list rows;
        for (const model_step_summary& s :
             summarize_scores(parse_roll_table(bytes_of_text(text), "the roll's table"))) {
          py::dict row;
          put_scores(row, s);
          rows.append(row);
        }
        return rows;
      },
      py::arg("text"));
  // b's log score less a's on day `step` ahead, summed over the origins both
  // scored: (origins, sums), what a comparison's plot draws.
  m.def(
      "cumulative_difference",
      [](const vector_in& origin_a, const vector_in& step_a, const vector_in& score_a,
         const vector_in& origin_b, const vector_in& step_b, const vector_in& score_b,
         int32_t step) {
        const cumulative_difference d =
            cumulative_log_score_difference(scores_of_columns(origin_a, step_a, score_a),
                                            scores_of_columns(origin_b, step_b, score_b), step);
        const std::vector<double> origins(d.origins.begin(), d.origins.end());
        return py::make_tuple(origins, d.sum);
      },
      py::arg("origin_a"), py::arg("step_a"), py::arg("score_a"), py::arg("origin_b"),
      py::arg("step_b"), py::arg("score_b"), py::arg("step"));
  m.def(
      "pit_uniformity",
      [](const std::vector<double>& pit) {
        const uniformity_test u = pit_uniformity(pit);
        return py::make_tuple(u.n, u.statistic, u.p_value);
      },
      py::arg("pit"));
}

}  // namespace svmh
