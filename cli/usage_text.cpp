// --help, made from the tables: the tool's options (option_table.h), the
// fit options' meanings, defaults and ranges (fit_options.h), the settings'
// (settings_table.h), the priors' (model_spec.h) and the shared constants.

#include <cstdio>
#include <string>

#include <svmh/fit_options.h>
#include <svmh/help_texts.h>
#include <svmh/model_spec.h>
#include <svmh/number_text.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include "option_table.h"
#include "options.h"

namespace svmh {

namespace {

constexpr std::size_t indent = 25;
constexpr std::size_t width = 91;

// `text` after `first` at a 25-column indent, wrapped before column 92; a
// first column too wide for the indent has the text on the lines below it.
void append_wrapped(std::string& out, const std::string& first, const std::string& text) {
  std::string line = first;
  if (line.size() >= indent) {
    out += line + "\n";
    line.clear();
  }
  line.resize(indent, ' ');
  out += wrapped_row(line, text, std::string(indent, ' '), width);
}

// A shared constant as the help shows it.
std::string constant_text(const char* name) {
  return help_number(shared_constant_value(name));
}

// The help's words with each {name} of a shared constant replaced by its value.
std::string with_constants(std::string text) {
  for (const shared_constant& c : shared_constants) {
    const std::string mark = std::string("{") + c.name + "}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), help_number(c.value));
    }
  }
  return text;
}

// A fit option's words: its meaning, its range, its default, its detail.
std::string fit_option_help(const fit_option& f) {
  std::string text = f.meaning;
  if (f.most != nullptr) {
    text += ", 1 to " + constant_text(f.most);
  }
  text += " [" +
          (f.default_constant != nullptr ? constant_text(f.default_constant)
                                         : std::string(f.default_word)) +
          "]";
  return text + (f.detail[0] != '\0' ? ": " + std::string(f.detail) : "");
}

std::string row_help(const tool_option& row) {
  std::string text;
  if (row.fit_name != nullptr) {
    text = fit_option_help(*fit_option_named(row.fit_name));
    if (row.help != nullptr) {
      text += (row.help[0] == '(' ? " " : "; ") + std::string(row.help);
    }
  } else if (row.help != nullptr) {
    text = row.help;
  }
  return with_constants(text);
}

std::string option_column(const tool_option& row) {
  return std::string("  ") + row.name + (row.value != nullptr ? std::string(" ") + row.value : "");
}

std::string wrapped_option(const tool_option& row) {
  std::string out;
  append_wrapped(out, option_column(row), row_help(row));
  return out;
}

// The settings' part: the list, then each slot's option.
std::string settings_help() {
  std::string out;
  std::string names, from_series;
  for (int i = 0; i < n_settings; ++i) {
    names += std::string(i > 0 ? ", " : "") + settings_table[i].name;
    if (settings_table[i].from_series) {
      from_series += std::string(from_series.empty() ? "" : ", ") + settings_table[i].name;
    }
  }
  append_wrapped(out, "  --settings LIST",
                 "the ten settings, comma-separated (1,20,1.5,...), in slot order: " + names);
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& spec = settings_table[i];
    std::string text = "slot " + std::to_string(i + 1) + ": " + spec.meaning + " (" +
                       demand_text(spec.demand) + ") ";
    if (spec.from_series) {
      text +=
          "[from the series: mean(y) less E[log chi-square(k)] = digamma(k/2) + log 2, the level "
          "that the model gives mean(y); mean(y) + 1.27 for k = 1]";
    } else {
      text += "[" + number_text(spec.default_value) + "]";
    }
    append_wrapped(out, std::string("  ") + spec.option + " X", text);
  }
  append_wrapped(out, "",
                 "(only " + from_series +
                     " is taken from the series: phi and sigma do not depend on the scale of the "
                     "returns; the one-slot options win over --settings, in any order, and a "
                     "value given either way is used as it is)");
  return out;
}

// The priors of a model on the returns, an option each.
std::string priors_help() {
  std::string out;
  for (const prior_spec& p : prior_table) {
    append_wrapped(out, std::string("  ") + p.option + " X",
                   std::string(p.meaning) + " [" + number_text(p.default_value) + "]");
  }
  return out;
}

// The law of sigma2 and the held parameters, an option each.
std::string choices_help() {
  std::string out;
  for (const choice_spec& c : choice_table) {
    append_wrapped(out, std::string("  ") + c.option + " " + c.value,
                   std::string(c.meaning) + " [" + c.default_word + "]");
  }
  return out;
}

const char* const header =
    "Usage: svmh [options] SERIES\n"
    "  or:  svmh --compare [--names LIST] [--compare-out FILE] TABLE TABLE...\n"
    "  or:  svmh --merge [--roll-out FILE] TABLE...\n"
    "\n"
    "Samples the posterior of the stochastic-volatility model\n"
    "h_t = mu + phi*(h_{t-1} - mu) + sigma*eta_t, exp(y_t - h_t) ~ chi-square(k),\n"
    "with (phi+1)/2 ~ Beta(phi_a, phi_b), mu ~ N(mu_mean, mu_var) and\n"
    "1/sigma2 ~ Gamma(sigma2_shape, rate sigma2_rate), by Markov chain Monte Carlo;\n"
    "or of a model of the returns themselves. The same inputs and seed give the\n"
    "same draws, bit for bit. The options, by group, with their defaults in [];\n"
    "examples at the end.\n";

// What SERIES is, at the head of the input's group.
const char* const series_help =
    "text file, one observation y_t per line; '-' reads standard input (y_t is typically the "
    "log of a squared demeaned return); or a CSV table, whose values must be named: --prices, "
    "--returns or --y. Its fields are split as RFC 4180 writes them: \"...\" may hold commas, "
    "\"\" in it is one quote, space around a field is ignored. Its first line is data when "
    "every field is a number or an ISO date (1991-07-01): the columns are then numbered from 1, "
    "and a first column of ISO dates is the dates. Any other first line is the header, "
    "whatever its names are (7203, \"DAX, index\" or none); an unnamed first column there (the "
    "index pandas writes) is the dates unless a column is named date or time, and never the "
    "series";

const char* const notes =
    "\n"
    "Notes:\n"
    "  Options take their value as the next argument or after '=' (--iter=5000); an\n"
    "  empty value is refused, and -- ends the options (a file named -x.csv after it).\n"
    "  A table's dates, where it has them, must each come after the one before, none\n"
    "  missing; pandas' unnamed index 0, 1, ... numbers the rows and is no dates.\n"
    "  No output may name a file the run reads (the series, --regressors, the tables\n"
    "  of --compare and --merge), by any name or link.\n"
    "  Numbers are written so that they read back as the same double; non-finite\n"
    "  values as nan, inf, -inf. Output files appear only once complete.\n"
    "\n"
    "Exit status:\n"
    "  0 on success; 1 when an output cannot be written (found before the run when\n"
    "  its folder is missing or unwritable) or the run fails; 2 on bad input, refused\n"
    "  with a one-line message before anything runs. Each refusal and failure ends\n"
    "  with its identifier in brackets ([svmh:badThin]), as the Octave functions and\n"
    "  the Python package raise it.\n";

// Each example's line "    $ svmh ..." runs as typed from the project's root,
// on its bundled data (a test runs them all).
const char* const examples =
    "\n"
    "Examples:\n"
    "  From the project's folder, whose data/ holds the bundled series (svmh as\n"
    "  installed, or build/bin/svmh).\n"
    "\n"
    "  The model on y from a file of numbers, its summary, the draws to a file:\n"
    "    $ svmh --summary --params-out draws.csv data/dax_y.txt\n"
    "\n"
    "  The DAX's prices, a model of their returns with t errors, four chains:\n"
    "    $ svmh --prices --column DAX --tails t --chains 4 --summary --quiet --params-out "
    "t_draws.csv data/eu_stock_indices_1991_1998.csv\n"
    "\n"
    "  The volatility, annualised, of each day and of the ten days after the last:\n"
    "    $ svmh --prices --column DAX --annualize 252 --vol-out vol.csv --predict 10 --predict-out "
    "forecast.csv --quiet --params-out draws.csv data/eu_stock_indices_1991_1998.csv\n"
    "\n"
    "  Rolling forecasts of the last days, of two models, and their comparison:\n"
    "    $ svmh --prices --column DAX --roll-from 1840 --roll-step 5 --iter 5000 --burn 1000 "
    "--quiet --roll-out y.csv data/eu_stock_indices_1991_1998.csv\n"
    "    $ svmh --prices --column DAX --tails t --roll-from 1840 --roll-step 5 --iter 5000 --burn "
    "1000 --quiet --roll-out t.csv data/eu_stock_indices_1991_1998.csv\n"
    "    $ svmh --compare --names 'model on y,t errors' --compare-out comparison.csv y.csv t.csv\n";

// One group under its heading: the tool's options of the group, or the
// settings' slots (--settings) or the priors of a model on the returns from
// the library's tables.
std::string group_help(const option_group_heading& g) {
  std::string out = std::string("\n") + g.heading + "\n";
  if (g.group == option_group::input) {
    append_wrapped(out, "  SERIES", series_help);
  }
  if (g.group == option_group::returns_priors) {
    out += priors_help();
  }
  if (g.group == option_group::choices) {
    return out + choices_help();
  }
  for (const tool_option& row : tool_options()) {
    if (row.group != g.group) {
      continue;
    }
    out += std::string(row.name) == "--settings" ? settings_help() : wrapped_option(row);
  }
  return out;
}

}  // namespace

std::string usage_text() {
  std::string out = header;
  for (const option_group_heading& g : option_groups()) {
    out += group_help(g);
  }
  return out + notes + examples;
}

}  // namespace svmh
