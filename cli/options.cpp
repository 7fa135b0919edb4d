#include "options.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/error_ids.h>
#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/refusal.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include "option_table.h"

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw refusal(ids::bad_argument, reason);
}

bool takes_value(const std::string& name) {
  const tool_option* row = tool_option_named(name);
  return row != nullptr ? row->value != nullptr : named_value_of_tool_option(name) != nullptr;
}

bool is_known(const std::string& name) {
  return tool_option_named(name) != nullptr || named_value_of_tool_option(name) != nullptr ||
         name == "-h";
}

// The edit distance of a and b: insertions, deletions, substitutions and
// swaps of neighbours (--quite for --quiet is one slip).
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

[[noreturn]] void refuse_unknown(const std::string& name) {
  // A slip is an edit or so a third of the option's letters: --itr for
  // --iter, --leverge for --leverage; a short option (-x) has no near one.
  std::string nearest;
  const bool long_option = name.compare(0, 2, "--") == 0;
  std::size_t best = long_option ? std::max<std::size_t>(1, (name.size() - 2) / 3) + 1 : 0;
  for (const std::string& known : option_names()) {
    const std::size_t d = edit_distance(name, known);
    if (d < best) {
      best = d;
      nearest = known;
    }
  }
  refuse("unknown option " + printable_text(name) +
         (nearest.empty() ? std::string(" (see --help)")
                          : " (did you mean " + nearest + "? see --help)"));
}

// One option and its value ("" for a flag), set as its row says; a
// setting's or prior's value is kept to be set after the others, so that it
// wins over --settings in any order.
void apply_option(cli_options& o, const std::string& name, const std::string& value,
                  std::vector<std::pair<std::string, double>>& named) {
  if (const tool_option* row = tool_option_named(name)) {
    row->set(o, name, value);
    if (row->group == option_group::roll && name != "--roll-from") {
      o.roll_options.push_back(name);
    }
    return;
  }
  if (name == "-h") {
    o.help = true;
    return;
  }
  const char* setting = named_value_of_tool_option(name);
  try {
    named.emplace_back(setting, parse_double(value, name));
  } catch (const std::invalid_argument& e) {  // a prior's is the model's refusal
    const bool prior = std::none_of(std::begin(settings_table), std::end(settings_table),
                                    [&](const setting_spec& s) { return name == s.option; });
    throw refusal(prior ? ids::bad_model : ids::bad_setting, e.what());
  }
}

// A roll writes its table of scores and nothing else; its options mean
// nothing without it.
void check_roll_options(const cli_options& o) {
  if (o.roll_from.empty()) {
    if (!o.roll_options.empty()) {
      refuse(o.roll_options[0] + " needs --roll-from T0");
    }
    return;
  }
  const kept_outputs kept_by_default;
  const std::pair<bool, const char*> single_fit[] = {
      {!o.params_out.empty(), "--params-out"},
      {!o.paths_out.empty(), "--paths-out"},
      {o.fit.kept.thin_paths != kept_by_default.thin_paths, "--thin-paths"},
      {o.fit.kept.paths != kept_by_default.paths, "--paths"},
      {o.fit.kept.h0 || o.fit.kept.scales, "--keep"},
      {o.fit.horizon > 0, "--predict"},
      {!o.vol_out.empty(), "--vol-out"},
      {o.summary, "--summary"}};
  for (const auto& [given, name] : single_fit) {
    if (given) {
      refuse(std::string(name) +
             " with --roll-from: a roll writes its table of scores (--roll-out) only; " + name +
             " belongs to one fit");
    }
  }
  if (!o.predict_regressors_path.empty()) {
    refuse(
        "--predict-regressors with --roll-from: each origin's days ahead take their regressors "
        "from the --regressors table");
  }
}

// --compare takes the tables of two or more rolls and nothing of a fit.
void check_compare(cli_options& o, const std::vector<std::string>& tables) {
  if (tables.size() < 2) {
    refuse("--compare needs two tables of rolling forecasts at least (--roll-out files)");
  }
  if (o.compare_names.empty()) {
    o.compare_names = tables;
  } else if (o.compare_names.size() != tables.size()) {
    refuse("--names gives " + std::to_string(o.compare_names.size()) + " names for " +
           std::to_string(tables.size()) + " tables");
  }
  o.compare_files = tables;
}

// --merge takes the tables of a roll's shares, and where to write the whole.
void check_merge(cli_options& o, const std::vector<std::string>& parts) {
  for (const std::string& name : o.given) {
    if (name != "--merge" && name != "--roll-out" && name != "--quiet") {
      refuse(name + " with --merge: a merge takes the shares' tables and --roll-out alone");
    }
  }
  if (parts.empty()) {
    refuse("--merge needs the tables of the roll's shares (--roll-share ... --roll-out files)");
  }
  o.compare_files = parts;
}

// What SERIES holds, said once: the fit's input.
void set_input(cli_options& o) {
  if (o.prices && o.returns) {
    refuse("--prices and --returns exclude each other: --prices already makes returns");
  }
  if (o.y && (o.prices || o.returns)) {
    const std::string other = o.prices ? "--prices" : "--returns";
    refuse("--y and " + other + " exclude each other: --y runs on SERIES as it is, " + other +
           " makes y from it");
  }
  if (o.price_scale_given && !o.prices) {
    refuse("--price-scale needs --prices");
  }
  o.fit.input = o.prices ? series_kind::prices : o.returns ? series_kind::returns : series_kind::y;
}

// What --keep writes goes beside the paths' file, named after it; the
// volatility table needs every day of the paths.
void check_kept_files(const cli_options& o) {
  const kept_outputs& k = o.fit.kept;
  if ((k.h0 || k.scales) && (o.paths_out.empty() || o.paths_out == "-")) {
    refuse("--keep " + kept_words(k) +
           " writes beside the paths' file, named after it: give --paths-out FILE");
  }
  if (k.paths == path_keeping::last && !o.vol_out.empty()) {
    refuse("--vol-out with --paths last: the volatility's quantiles need every day of the paths");
  }
}

// The checks of a fit and of each origin's: the library's, and what the
// tool's outputs need. A fit's --threads are its chains'; a roll's, its
// origins'.
void check_fit(cli_options& o) {
  if (o.fit.horizon == 0 && (!o.predict_out.empty() || !o.predict_draws_out.empty())) {
    refuse("--predict-out and --predict-draws need --predict H");
  }
  o.fit.threads = o.roll_from.empty() ? o.threads : 0;
  if (const auto p = check_fit_request(o.fit, option_style::tool)) {
    throw refusal_of(*p);
  }
  if (o.fit.chains > 1 && o.paths_out == "-") {
    refuse("--paths-out - cannot hold several chains: name a file, which becomes one per chain");
  }
  check_kept_files(o);
}

}  // namespace

std::vector<std::string> option_names() {
  std::vector<std::string> names;
  for (const tool_option& row : tool_options()) {
    names.emplace_back(row.name);
  }
  for (const setting_spec& s : settings_table) {
    names.emplace_back(s.option);
  }
  for (const prior_spec& p : prior_table) {
    names.emplace_back(p.option);
  }
  return names;
}

cli_options default_options() {
  cli_options o;
  o.fit = default_fit_request();
  return o;
}

cli_options parse_options(int argc, const char* const* argv) {
  cli_options o = default_options();
  std::vector<std::pair<std::string, double>> named;  // settings and priors, set last
  std::vector<std::string> positionals;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {  // what follows is files, even a name that starts with -
      positionals.insert(positionals.end(), argv + i + 1, argv + argc);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      positionals.push_back(arg);
      continue;
    }
    const auto eq = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, eq);
    o.given.push_back(name);
    if (!is_known(name)) {
      refuse_unknown(name);
    }
    std::string value;
    if (!takes_value(name)) {
      if (eq != std::string::npos) {
        refuse(name + " takes no value, but was given '" + printable_text(arg.substr(eq + 1)) +
               "': give " + name + " alone");
      }
    } else if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      refuse(name + " needs a value");
    }
    if (takes_value(name) && value.empty()) {
      refuse(name + " is given an empty value (as an unset shell variable gives): give it " +
             "one, or leave the option out");
    }
    apply_option(o, name, value, named);
  }
  if (o.compare && o.merge) {
    refuse("--compare and --merge exclude each other: merge the shares first, then compare");
  }
  if (o.compare) {
    check_compare(o, positionals);
    return o;
  }
  if (o.merge) {
    check_merge(o, positionals);
    return o;
  }
  if (positionals.size() > 1) {
    refuse("more than one SERIES given: " + positionals[0] + " and " + positionals[1]);
  }
  if (!positionals.empty()) {
    o.series_path = positionals[0];
  }
  for (const auto& [name, v] : named) {
    if (const auto p = set_named_value(o.fit, name, v, option_style::tool)) {
      throw refusal_of(*p);
    }
  }
  if (o.series_path.empty() && !o.help && !o.version) {
    refuse("no SERIES given (see --help)");
  }
  set_input(o);
  check_roll_options(o);
  if (o.names_given) {
    refuse("--names needs --compare");
  }
  if (!o.compare_out.empty()) {
    refuse("--compare-out needs --compare");
  }
  check_fit(o);
  return o;
}

}  // namespace svmh
