// The extension's analysis: the library's returns and log squares, starting
// values, settings and shared tables, summaries, forecasts, volatility and
// forecast tables, frozen-points warning, choice of a table's columns,
// printable texts and writer of files, so that the Python layer computes
// nothing the tool computes itself.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/binary_draws.h>
#include <svmh/draws_summary.h>
#include <svmh/error_ids.h>
#include <svmh/fit_options.h>
#include <svmh/fit_request.h>
#include <svmh/forecast.h>
#include <svmh/frozen_points.h>
#include <svmh/input_check.h>
#include <svmh/memory_check.h>
#include <svmh/message_text.h>
#include <svmh/model_spec.h>
#include <svmh/number_text.h>
#include <svmh/output_files.h>
#include <svmh/refusal.h>
#include <svmh/residuals.h>
#include <svmh/result_tables.h>
#include <svmh/returns.h>
#include <svmh/series_dates.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>
#include <svmh/table_input.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_texts.h"

namespace svmh {

namespace {

// Writes a whole file as the tool writes its outputs; an OSError naming the
// file and the reason when it cannot, the earlier file then left as it was.
void write_file(const py::object& path, const py::bytes& data) {
  const std::string name = file_name_of(path);
  std::string bytes = data;
  try {
    py::gil_scoped_release unlocked;
    write_whole_file(name, bytes);
  } catch (const std::runtime_error& e) {
    raise_with_message(PyExc_OSError, e.what());
  }
}

// files_apart(outputs, inputs): each a list of (path, name) pairs; raises
// InputError svmh:sameFile when two outputs name one file or an output
// names an input (same_file_problem).
void files_apart(const py::list& outputs, const py::list& inputs) {
  const auto named = [](const py::list& list) {
    std::vector<named_file> files;
    for (const py::handle item : list) {
      const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
      files.push_back({file_name_of(pair[0]), bytes_of_text(pair[1])});
    }
    return files;
  };
  if (const auto problem = same_file_problem(named(outputs), named(inputs))) {
    throw refusal(ids::same_file, *problem);
  }
}

// A Python text as the library's UTF-8 bytes. A lone surrogate (a file name
// decoded with surrogateescape holds them) is kept as its three bytes, so
// that every text passes and comes back as it was.
std::string utf8_of(const py::str& text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass");
  if (bytes == nullptr) {
    throw py::error_already_set();
  }
  return std::string(py::reinterpret_steal<py::bytes>(bytes));
}

py::str text_of(const std::string& utf8) {
  PyObject* text =
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<py::ssize_t>(utf8.size()), "surrogatepass");
  if (text == nullptr) {
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::str>(text);
}

// The positions (series, dates or None) of a DataFrame's columns, chosen from
// their labels' texts as the tool's reader chooses them; ValueError with the
// library's refusal, in `words`, Python's names of its options (a dict of
// column_option_words' fields).
py::tuple table_columns_of(const std::vector<py::str>& labels, const py::str& column,
                           const py::str& date_column, const py::str& source,
                           const py::dict& words) {
  std::vector<std::string> names;
  for (const py::str& label : labels) {
    names.push_back(utf8_of(label));
  }
  const auto word = [&](const char* key) { return words[key].cast<std::string>(); };
  const column_option_words options{word("column"), word("column_usage"), word("date_column"),
                                    word("date_column_usage"), word("rename")};
  table_columns chosen;
  try {
    chosen = choose_table_columns(names, {utf8_of(column), utf8_of(date_column)}, utf8_of(source),
                                  options);
  } catch (const std::invalid_argument& e) {
    PyErr_SetObject(PyExc_ValueError, text_of(e.what()).ptr());
    throw py::error_already_set();
  }
  return py::make_tuple(chosen.series,
                        chosen.dates ? py::cast(*chosen.dates) : py::object(py::none()));
}

py::array_t<double> log_squared(const vector_in& r, bool demean, std::optional<double> offset) {
  const log_square_options options{demean, offset};
  return vector_array(log_squared_returns(vector_of(r), options));
}

// With missing_days a NaN price is a missing day: both its returns are NaN.
py::array_t<double> prices_to_returns(const vector_in& prices, double scale, bool missing_days) {
  return vector_array(returns_from_prices(vector_of(prices), scale, missing_days));
}

py::dict constants() {
  py::dict d;
  for (const shared_constant& c : shared_constants) {
    d[c.name] = c.value;
  }
  return d;
}

py::list table() {
  py::list rows;
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& s = settings_table[i];
    py::dict row;
    row["name"] = s.name;
    row["slot"] = i + 1;
    row["default"] = s.default_value;
    row["demand"] = demand_text(s.demand);
    row["meaning"] = s.meaning;
    row["from_series"] = s.from_series;
    rows.append(row);
  }
  return rows;
}

// The choices of choice_table by name, which a fit takes apart from the
// ten settings.
py::list choice_names() {
  py::list names;
  for (const choice_spec& c : choice_table) {
    names.append(c.name);
  }
  return names;
}

py::dict row_dict(const summary_row& r) {
  py::dict d;
  d["name"] = r.name;
  d["mean"] = r.mean;
  d["sd"] = r.sd;
  d["q05"] = r.q05;
  d["q50"] = r.q50;
  d["q95"] = r.q95;
  d["ess"] = r.ess;
  d["mcse"] = r.mcse;
  d["rhat"] = r.chains > 1 ? r.diagnostics.rhat : std::numeric_limits<double>::quiet_NaN();
  d["ess_bulk"] = r.chains > 1 ? r.diagnostics.ess_bulk : std::numeric_limits<double>::quiet_NaN();
  d["ess_tail"] = r.chains > 1 ? r.diagnostics.ess_tail : std::numeric_limits<double>::quiet_NaN();
  return d;
}

// The tool's summary over chains: each chain's parameters (n x the names'
// count: phi, mu, sigma and those of a model on the returns) and the columns
// of h at `times` (0-based). Returns (rows, the table's text, the warning of
// low effective sample sizes, that of high R-hat), each warning "" when
// there is none.
py::tuple summary(const std::vector<matrix_in>& params, const std::vector<matrix_in>& columns,
                  const std::vector<arma::uword>& times, const std::vector<std::string>& names,
                  const std::vector<std::string>& held) {
  std::vector<arma::mat> p, c;
  for (const auto& a : params) {
    p.push_back(matrix_of(a));
  }
  for (const auto& a : columns) {
    c.push_back(matrix_of(a));
  }
  for (const arma::mat& m : p) {
    if (m.n_cols != names.size()) {
      throw py::value_error("the draws have " + std::to_string(m.n_cols) + " columns, but " +
                            std::to_string(names.size()) + " parameters are named");
    }
  }
  const std::vector<summary_row> rows = summarize_chain_draws(p, c, times, names);
  py::list out;
  for (const summary_row& r : rows) {
    out.append(row_dict(r));
  }
  const summary_warnings w = warnings_of(rows, held);
  return py::make_tuple(out, summary_rows_text(rows), w.low_ess, w.high_rhat);
}

py::tuple forecast(const matrix_in& params, const vector_in& last_h, int32_t horizon, double k,
                   int32_t seed) {
  const arma::mat p = matrix_of(params);
  const forecast_draws f = draw_forecasts(p, vector_of(last_h), horizon, k, seed);
  return py::make_tuple(matrix_array(f.h), matrix_array(f.returns));
}

// The forecast's table, a value a day in each column.
py::dict forecast_columns(const matrix_in& h, const matrix_in& returns, double annualize) {
  const forecast_table t = forecast_quantiles({matrix_of(h), matrix_of(returns)}, annualize);
  py::dict d;
  d["vol_mean"] = vector_array(t.vol_mean);
  d["vol_q05"] = vector_array(t.vol_q05);
  d["vol_q50"] = vector_array(t.vol_q50);
  d["vol_q95"] = vector_array(t.vol_q95);
  d["return_q05"] = vector_array(t.return_q05);
  d["return_q95"] = vector_array(t.return_q95);
  return d;
}

// Every chain's paths as matrices, and the views the library's tables take.
std::vector<arma::mat> matrices_of(const std::vector<matrix_in>& arrays) {
  std::vector<arma::mat> chains;
  for (const auto& a : arrays) {
    chains.push_back(matrix_of(a));
  }
  return chains;
}

std::vector<const arma::mat*> views_of(const std::vector<arma::mat>& chains) {
  std::vector<const arma::mat*> views;
  for (const arma::mat& m : chains) {
    views.push_back(&m);
  }
  return views;
}

// The volatility table over every chain's paths: (q05, q50, q95), a value a t.
py::tuple volatility_columns(const std::vector<matrix_in>& paths, double annualize) {
  const std::vector<arma::mat> chains = matrices_of(paths);
  const volatility_table t = volatility_quantiles(views_of(chains), annualize);
  return py::make_tuple(vector_array(t.q05), vector_array(t.q50), vector_array(t.q95));
}

// The standardised residuals over every chain's paths, a value a t.
py::array_t<double> residual_values(const matrix_in& returns, const std::vector<matrix_in>& paths) {
  const std::vector<arma::mat> chains = matrices_of(paths);
  return vector_array(standardised_residuals(vector_of(returns), views_of(chains)));
}

}  // namespace

void add_analysis_bindings(py::module_& m) {
  m.def("write_file", &write_file, py::arg("path"), py::arg("data"));
  m.def("files_apart", &files_apart, py::arg("outputs"), py::arg("inputs"));
  // (row_major, rows, cols) of a binary file of draws from its first bytes,
  // its size and its name; ValueError naming the file before the reader
  // allocates (read_binary_draws_header).
  m.def(
      "binary_header",
      [](const py::bytes& first, uint64_t size, const py::object& name) {
        const std::optional<double> usable = usable_memory_bytes();
        try {
          const binary_draws_header h =
              read_binary_draws_header(first, size, usable ? *usable : -1.0, file_name_of(name));
          return py::make_tuple(h.row_major, h.rows, h.cols);
        } catch (const std::invalid_argument& e) {
          raise_with_message(PyExc_ValueError, e.what());
        }
      },
      py::arg("first"), py::arg("size"), py::arg("name"));
  // The rule of every series' dates (series_dates.h): None, or the refusal.
  m.def(
      "dates_problem",
      [](const std::vector<std::string>& dates, const py::object& what) -> py::object {
        if (const auto problem = dates_problem(dates, bytes_of_text(what))) {
          return text_of_bytes(*problem);
        }
        return py::none();
      },
      py::arg("dates"), py::arg("what"));
  // The 1-based times whose h_t never moved in one chain's path draws or
  // more (a list of n_keep x T arrays), the library's rule of every front end.
  m.def(
      "frozen_points",
      [](const std::vector<matrix_in>& paths) {
        std::vector<arma::uword> times;
        for (const matrix_in& p : paths) {
          for (const arma::uword t : frozen_points(matrix_of(p))) {
            times.push_back(t);
          }
        }
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        return times;
      },
      py::arg("paths"));
  m.def(
      "frozen_points_warning",
      [](const std::vector<arma::uword>& times, arma::uword T,
         const std::vector<std::string>& dates) {
        return frozen_points_warning(times, T, dates, option_style::keyword);
      },
      py::arg("times"), py::arg("T"), py::arg("dates"));
  m.def("log_squared", &log_squared, py::arg("returns"), py::arg("demean"), py::arg("offset"));
  m.def("returns_from_prices", &prices_to_returns, py::arg("prices"), py::arg("scale"),
        py::arg("missing_days") = false);
  m.def("shared_constants", &constants);
  m.def("default_forecast_seed", &default_forecast_seed, py::arg("run_seed"));
  m.def("number_text", [](double x) { return number_text(x); });
  // A run control given as a real number, truncated to 32 bits; InputError
  // (svmh:badControl) when not finite or out of the range.
  m.def(
      "control_of_number",
      [](const std::string& name, double v) {
        const control_number c = control_of_number(name, v);
        if (c.problem) {
          throw refusal_of(*c.problem);
        }
        return c.value;
      },
      py::arg("name"), py::arg("value"));
  // None, or the (identifier, message) of the run's check of slot `slot`
  // (from 0) without the series' length.
  m.def(
      "check_setting",
      [](int slot, double v) -> std::optional<std::pair<std::string, std::string>> {
        if (const auto problem = check_setting(slot, v, 0)) {
          return std::make_pair(problem->id, problem->message);
        }
        return std::nullopt;
      },
      py::arg("slot"), py::arg("value"));
  m.def("mu_init_from_series",
        [](const vector_in& y, double k) { return mu_init_from_series(vector_of(y), k); });
  m.def("table_columns", &table_columns_of, py::arg("labels"), py::arg("column"),
        py::arg("date_column"), py::arg("source"), py::arg("words"));
  m.def(
      "shown_column_name",
      [](const py::str& name) { return text_of(shown_column_name(utf8_of(name))); },
      py::arg("name"));
  m.def(
      "printable_text", [](const py::str& text) { return text_of(printable_text(utf8_of(text))); },
      py::arg("text"));
  m.def("settings_table", &table);
  m.def("choice_names", &choice_names);
  // The ten slots from settings by name, mu_init from y (or None) unless given.
  m.def(
      "settings_by_name",
      [](const std::vector<std::pair<std::string, double>>& values,
         const std::optional<vector_in>& y) {
        const arma::vec series = y ? vector_of(*y) : arma::vec();
        const sampler_settings s =
            settings_by_name(values, y ? &series : nullptr, option_style::keyword);
        py::array_t<double> slots(n_settings);
        for (int i = 0; i < n_settings; ++i) {
          slots.mutable_at(i) = setting_slot(s, i);
        }
        return slots;
      },
      py::arg("values"), py::arg("y"));
  // The options of a fit, a dict each: name, tool, value, meaning, default
  // (a number of the shared table, or a word) and most (the shared table's
  // number, or None).
  m.def("fit_options", [] {
    py::list rows;
    for (const fit_option& o : fit_options) {
      py::dict row;
      row["name"] = o.name;
      row["tool"] = o.tool;
      row["value"] = o.value;
      row["meaning"] = o.meaning;
      row["default"] = o.default_constant != nullptr
                           ? py::object(py::float_(shared_constant_value(o.default_constant)))
                           : py::object(py::str(o.default_word));
      row["most"] = o.most != nullptr ? py::object(py::float_(shared_constant_value(o.most)))
                                      : py::object(py::none());
      rows.append(row);
    }
    return rows;
  });
  // Every identifier of a refusal, failure or warning, with its kind and meaning.
  m.def("error_table", [] {
    py::list rows;
    for (const error_spec& e : error_table) {
      py::dict row;
      row["identifier"] = e.id;
      row["kind"] = error_kind_name(e.kind);
      row["meaning"] = e.meaning;
      rows.append(row);
    }
    return rows;
  });
  m.def(
      "summary_times",
      [](arma::uword T) {
        std::vector<arma::uword> times = summary_times(T);
        for (arma::uword& t : times) {
          ++t;  // counted from 1, as the rows name them
        }
        return times;
      },
      py::arg("T"));
  m.def("summary", &summary, py::arg("params"), py::arg("columns"), py::arg("times"),
        py::arg("names") = std::vector<std::string>{"phi", "mu", "sigma"},
        py::arg("held") = std::vector<std::string>{});
  m.def("forecast", &forecast);
  m.def("forecast_table", &forecast_columns, py::arg("h"), py::arg("returns"),
        py::arg("annualize"));
  m.def("volatility_table", &volatility_columns, py::arg("paths"), py::arg("annualize"));
  m.def("residuals", &residual_values, py::arg("returns"), py::arg("paths"));
}

}  // namespace svmh
