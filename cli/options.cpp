#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/message_text.h>
#include <svmh/result_tables.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>

namespace svmh {

namespace {

// The limits every front end holds, from the shared table.
int32_t shared_limit(const char* name) {
  return static_cast<int32_t>(shared_constant_value(name));
}

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

// --roll-share I/N, 0 <= I < N.
void parse_share(const std::string& value, cli_options& o) {
  const auto slash = value.find('/');
  if (slash == std::string::npos) {
    refuse("--roll-share is '" + printable_text(value) + "', but must be I/N (0 <= I < N)");
  }
  o.share_index = parse_int32(value.substr(0, slash), "--roll-share's I");
  o.share_count = parse_int32(value.substr(slash + 1), "--roll-share's N");
  if (o.share_count < 1 || o.share_index < 0 || o.share_index >= o.share_count) {
    refuse("--roll-share is " + printable_text(value) + ", but must be I/N with 0 <= I < N");
  }
}

// A roll writes its table of scores and nothing else; its options mean
// nothing without it.
void check_roll_options(const cli_options& o, const std::vector<std::string>& roll_options) {
  if (o.roll_from.empty()) {
    if (!roll_options.empty()) {
      refuse(roll_options[0] + " needs --roll-from T0");
    }
    return;
  }
  const std::pair<bool, const char*> single_fit[] = {{!o.params_out.empty(), "--params-out"},
                                                     {!o.paths_out.empty(), "--paths-out"},
                                                     {o.horizon > 0, "--predict"},
                                                     {!o.vol_out.empty(), "--vol-out"},
                                                     {o.summary, "--summary"}};
  for (const auto& [given, name] : single_fit) {
    if (given) {
      refuse(std::string(name) +
             " with --roll-from: a roll writes its table of scores (--roll-out) only; " + name +
             " belongs to one fit");
    }
  }
  if (!o.regressors_path.empty()) {
    refuse(
        "--roll-from with --regressors: a forecast needs the regressors' future values; roll "
        "with --mean none, constant or ar1 alone");
  }
}

// A comma-separated list of names; an empty name is refused.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    if (names.back().empty()) {
      refuse("--names has an empty name: give one name a table, separated by commas");
    }
    if (comma == std::string::npos) {
      return names;
    }
    start = comma + 1;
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
void check_merge(cli_options& o, const std::vector<std::string>& parts,
                 const std::vector<std::string>& given) {
  for (const std::string& name : given) {
    if (name != "--merge" && name != "--roll-out" && name != "--quiet") {
      refuse(name + " with --merge: a merge takes the shares' tables and --roll-out alone");
    }
  }
  if (parts.empty()) {
    refuse("--merge needs the tables of the roll's shares (--roll-share ... --roll-out files)");
  }
  o.compare_files = parts;
}

void set_slot(sampler_settings& s, int slot, double v) {
  s.*settings_table[slot].member = v;
}

void parse_settings_list(const std::string& list, sampler_settings& s) {
  int slot = 0;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
    if (slot == n_settings) {
      refuse("--settings has more than " + std::to_string(n_settings) + " values");
    }
    set_slot(s, slot,
             parse_double(item, std::string("--settings value ") + std::to_string(slot + 1) + " (" +
                                    setting_name(slot) + ")"));
    ++slot;
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  if (slot != n_settings) {
    refuse("--settings has " + std::to_string(slot) + " values, but needs " +
           std::to_string(n_settings));
  }
}

int slot_of_option(const std::string& name) {
  for (int i = 0; i < n_settings; ++i) {
    if (name == settings_table[i].option) {
      return i;
    }
  }
  return -1;
}

// The options that take no value, and those that take one (the settings'
// one-slot options besides these), as parse_options knows them.
const char* const flag_options[] = {"--help",    "--version", "--quiet", "--returns",
                                    "--summary", "--compare", "--merge", "--prices",
                                    "--y",       "--leverage"};
const char* const value_options[] = {
    "--settings",  "--iter",      "--burn",        "--thin",          "--seed",
    "--chains",    "--predict",   "--predict-out", "--predict-draws", "--predict-seed",
    "--vol-out",   "--roll-from", "--roll-to",     "--roll-step",     "--window",
    "--horizon",   "--threads",   "--names",       "--roll-out",      "--roll-share",
    "--annualize", "--column",    "--date-column", "--price-scale",   "--params-out",
    "--paths-out", "--tails",     "--mean",        "--regressors",    "--kernel",
    "--format"};

bool is_flag_option(const std::string& name) {
  for (const char* f : flag_options) {
    if (name == f) {
      return true;
    }
  }
  return false;
}

bool is_value_option(const std::string& name) {
  for (const char* v : value_options) {
    if (name == v) {
      return true;
    }
  }
  return slot_of_option(name) >= 0;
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

}  // namespace

std::vector<std::string> option_names() {
  std::vector<std::string> names(std::begin(flag_options), std::end(flag_options));
  names.insert(names.end(), std::begin(value_options), std::end(value_options));
  for (int i = 0; i < n_settings; ++i) {
    names.emplace_back(settings_table[i].option);
  }
  return names;
}

namespace {

bool is_flag_name(const std::string& arg) {
  return is_flag_option(arg) || arg == "-h";
}

}  // namespace

cli_options default_options() {
  cli_options o;
  o.settings = default_settings();
  o.controls = default_run_controls();
  o.chains = static_cast<int32_t>(shared_constant_value("chains"));
  o.price_scale = shared_constant_value("price_scale");
  return o;
}

void set_defaults_from_series(cli_options& o, const arma::vec& y) {
  for (int slot = 0; slot < n_settings; ++slot) {
    // mu_init is the one setting the table takes from the series.
    if (settings_table[slot].from_series && !o.slot_given[slot]) {
      o.settings.mu_init = mu_init_from_series(y, o.settings.k);
    }
  }
}

cli_options parse_options(int argc, const char* const* argv) {
  cli_options o = default_options();
  std::map<int, double> slot_overrides;   // applied after --settings, whatever the order
  std::vector<std::string> roll_options;  // given, which need --roll-from
  bool have_series = false;
  std::vector<std::string> positionals;
  bool names_given = false;
  std::vector<std::string> given;  // the options, by name
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {  // what follows is files, even a name that starts with -
      positionals.insert(positionals.end(), argv + i + 1, argv + argc);
      break;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      given.push_back(arg.substr(0, arg.find('=')));
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (arg == "--returns") {
      o.returns = true;
      continue;
    }
    if (arg == "--summary") {
      o.summary = true;
      continue;
    }
    if (arg == "--compare") {
      o.compare = true;
      continue;
    }
    if (arg == "--merge") {
      o.merge = true;
      continue;
    }
    if (arg == "--prices") {
      o.prices = true;
      continue;
    }
    if (arg == "--y") {
      o.y = true;
      continue;
    }
    if (arg == "--leverage") {
      o.model.leverage = true;
      o.model.asked = true;
      continue;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string value;
      const auto eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      if (is_flag_name(name)) {
        refuse(name + " takes no value, but was given '" + printable_text(arg.substr(eq + 1)) +
               "': give " + name + " alone");
      }
      if (!is_value_option(name)) {
        refuse_unknown(name);
      }
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = name;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        refuse(arg + " needs a value");
      }
      if (value.empty()) {
        refuse(arg + " is given an empty value (as an unset shell variable gives): give it " +
               "one, or leave the option out");
      }
      if (arg == "--settings") {
        parse_settings_list(value, o.settings);
        o.slot_given.fill(true);
      } else if (const int slot = slot_of_option(arg); slot >= 0) {
        slot_overrides[slot] = parse_double(value, arg);
      } else if (arg == "--iter") {
        o.controls.n_iter = parse_int32(value, arg);
      } else if (arg == "--burn") {
        o.controls.n_burn = parse_int32(value, arg);
      } else if (arg == "--thin") {
        o.controls.n_thin = parse_int32(value, arg);
      } else if (arg == "--seed") {
        o.controls.seed = parse_int32(value, arg);
      } else if (arg == "--chains") {
        o.chains = parse_int32(value, arg);
        if (o.chains < 1 || o.chains > shared_limit("max_chains")) {
          refuse("--chains is " + std::to_string(o.chains) + ", but must be 1 to " +
                 std::to_string(shared_limit("max_chains")));
        }
      } else if (arg == "--predict") {
        o.horizon = parse_int32(value, arg);
        if (o.horizon < 1 || o.horizon > shared_limit("max_horizon")) {
          refuse("--predict is " + std::to_string(o.horizon) + ", but must be 1 to " +
                 std::to_string(shared_limit("max_horizon")) + " days");
        }
      } else if (arg == "--predict-out") {
        o.predict_out = value;
      } else if (arg == "--predict-draws") {
        o.predict_draws_out = value;
      } else if (arg == "--predict-seed") {
        o.predict_seed = parse_int32(value, arg);
        o.predict_seed_given = true;
      } else if (arg == "--vol-out") {
        o.vol_out = value;
      } else if (arg == "--roll-from") {
        o.roll_from = value;
      } else if (arg == "--roll-to") {
        o.roll_to = value;
        roll_options.push_back(arg);
      } else if (arg == "--roll-step" || arg == "--window" || arg == "--horizon") {
        const int32_t v = parse_int32(value, arg);
        const int32_t least = arg == "--window" ? 0 : 1;
        if (v < least || v > shared_limit("max_roll_days")) {
          refuse(arg + " is " + std::to_string(v) + ", but must be " + std::to_string(least) +
                 " to " + std::to_string(shared_limit("max_roll_days")));
        }
        (arg == "--roll-step" ? o.roll_step : arg == "--window" ? o.window : o.roll_horizon) = v;
        roll_options.push_back(arg);
      } else if (arg == "--threads") {
        o.threads = parse_int32(value, arg);
        const auto most = static_cast<int32_t>(shared_constant_value("max_threads"));
        if (o.threads < 1 || o.threads > most) {
          refuse("--threads is " + std::to_string(o.threads) + ", but must be 1 to " +
                 std::to_string(most));
        }
      } else if (arg == "--names") {
        o.compare_names = split_names(value);
        names_given = true;
      } else if (arg == "--roll-out") {
        o.roll_out = value;
        roll_options.push_back(arg);
      } else if (arg == "--roll-share") {
        parse_share(value, o);
        roll_options.push_back(arg);
      } else if (arg == "--annualize") {
        o.annualize = parse_double(value, arg);
        check_annualize(o.annualize, arg);
      } else if (arg == "--column") {
        o.column = value;
      } else if (arg == "--date-column") {
        o.date_column = value;
      } else if (arg == "--price-scale") {
        o.price_scale = parse_double(value, arg);
        o.price_scale_given = true;
        if (!(std::isfinite(o.price_scale) && o.price_scale > 0)) {
          refuse("--price-scale is " + value + ", but must be a positive number");
        }
      } else if (arg == "--params-out") {
        o.params_out = value;
      } else if (arg == "--paths-out") {
        o.paths_out = value;
      } else if (arg == "--tails" || arg == "--mean") {
        try {
          if (arg == "--tails") {
            o.model.tails = tails_named(value, arg);
          } else {
            o.model.mean = mean_named(value, arg);
          }
        } catch (const refusal& e) {
          refuse(e.what());
        }
        o.model.asked = true;
      } else if (arg == "--regressors") {
        o.regressors_path = value;
        o.model.asked = true;
      } else if (arg == "--kernel") {
        o.kernel_given = true;
        if (value == "single") {
          o.kernel = chain_kernel::single;
        } else if (value == "block") {
          o.kernel = chain_kernel::block;
        } else {
          refuse("--kernel is '" + value + "', but must be single or block");
        }
      } else if (arg == "--format") {
        if (value == "csv") {
          o.format = draws_format::csv;
        } else if (value == "binary") {
          o.format = draws_format::binary;
        } else {
          refuse("--format is '" + value + "', but must be csv or binary");
        }
      } else {
        refuse_unknown(arg);  // listed in value_options, but not handled above
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      refuse_unknown(arg);
    }
    positionals.push_back(arg);
  }
  if (o.compare && o.merge) {
    refuse("--compare and --merge exclude each other: merge the shares first, then compare");
  }
  if (o.compare) {
    check_compare(o, positionals);
    return o;
  }
  if (o.merge) {
    check_merge(o, positionals, given);
    return o;
  }
  if (positionals.size() > 1) {
    refuse("more than one SERIES given: " + positionals[0] + " and " + positionals[1]);
  }
  if (!positionals.empty()) {
    o.series_path = positionals[0];
    have_series = true;
  }
  for (const auto& [slot, v] : slot_overrides) {
    set_slot(o.settings, slot, v);
    o.slot_given[slot] = true;
  }
  if (!have_series && !o.help && !o.version) {
    refuse("no SERIES given (see --help)");
  }
  if (o.horizon == 0 && (!o.predict_out.empty() || !o.predict_draws_out.empty())) {
    refuse("--predict-out and --predict-draws need --predict H");
  }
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
  if (o.model.asked) {
    if (!(o.prices || o.returns)) {
      refuse(std::string("--tails, --leverage, --mean and --regressors model the returns "
                         "themselves: they need --returns or --prices") +
             (o.y ? ", not --y" : ""));
    }
    if (o.kernel_given && o.kernel == chain_kernel::single) {
      refuse(
          "--tails, --leverage, --mean and --regressors are sampled by the block kernel "
          "only: drop --kernel single");
    }
    if (o.horizon > 0 && !o.regressors_path.empty()) {
      refuse(
          "--predict with --regressors: a forecast needs the regressors' future values, "
          "which are not known; forecast with --mean none, constant or ar1 alone");
    }
    o.kernel = chain_kernel::block;
  }
  check_roll_options(o, roll_options);
  if (names_given) {
    refuse("--names needs --compare");
  }
  if (!o.predict_seed_given) {
    o.predict_seed = default_forecast_seed(o.controls.seed);
  }
  if (o.chains > 1 && !chain_seeds_fit(o.controls.seed, o.chains)) {
    refuse("--seed " + std::to_string(o.controls.seed) + " with --chains " +
           std::to_string(o.chains) + " gives seeds above the 32-bit range");
  }
  if (o.chains > 1 && o.paths_out == "-") {
    refuse("--paths-out - cannot hold several chains: name a file, which becomes one per chain");
  }
  // A fit's chains run side by side, sharing the threads among their path
  // steps; a roll's threads are its origins', each origin's chains on one.
  if (o.roll_from.empty() && o.threads > 0) {
    o.controls.threads = path_threads_of_chains(o.threads, o.chains);
  }
  return o;
}

namespace {

// Appends `text` after a 25-column indent, wrapped before column 92.
void append_wrapped(std::string& out, const std::string& first, const std::string& text) {
  std::string line = first;
  line.resize(25, ' ');
  std::string::size_type at = 0;
  bool fresh = true;
  while (at < text.size()) {
    auto end = text.find(' ', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(at, end - at);
    if (!fresh && line.size() + 1 + word.size() > 91) {
      out += line + "\n";
      line = std::string(25, ' ');
      fresh = true;
    }
    line += (fresh ? "" : " ") + word;
    fresh = false;
    at = end + 1;
  }
  out += line + "\n";
}

// The settings' part of --help, from the settings table.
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
      char value[32];
      std::snprintf(value, sizeof value, "[%g]", spec.default_value);
      text += value;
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

}  // namespace

std::string usage_text() {
  const cli_options d = default_options();
  const returns_model model;  // the priors of a model on the returns
  const std::string settings = settings_help();
  static constexpr const char format[] =
      "Usage: svmh [options] SERIES\n"
      "\n"
      "Samples the posterior of the stochastic-volatility model\n"
      "  h_t = mu + phi*(h_{t-1} - mu) + sigma*eta_t,  exp(y_t - h_t) ~ chi-square(k),\n"
      "with (phi+1)/2 ~ Beta(phi_a, phi_b), mu ~ N(mu_mean, mu_var) and\n"
      "1/sigma2 ~ Gamma(sigma2_shape, rate sigma2_rate), by Markov chain Monte Carlo.\n"
      "The same inputs and seed give the same draws, bit for bit.\n"
      "\n"
      "  SERIES                 text file, one observation y_t per line; '-' reads standard input\n"
      "                         (y_t is typically the log of a squared demeaned return);\n"
      "                         or a CSV table, whose values must be named: --prices,\n"
      "                         --returns or --y. Its fields are split as RFC 4180 writes\n"
      "                         them: \"...\" may hold commas, \"\" in it is one quote, space\n"
      "                         around a field is ignored. Its first line is data when\n"
      "                         every field is a number or an ISO date (1991-07-01):\n"
      "                         the columns are then numbered from 1, and a first column\n"
      "                         of ISO dates is the dates. Any other first line is the\n"
      "                         header, whatever its names are (7203, \"DAX, index\" or\n"
      "                         none); an unnamed first column there (the index pandas\n"
      "                         writes) is the dates unless a column is named date or\n"
      "                         time, and never the series\n"
      "  --column NAME          the series' column of a table [the one column besides the\n"
      "                         dates and the index]; the name exactly, or in any case\n"
      "                         when only one column matches; without a header, its\n"
      "                         number. A name that two columns share is refused\n"
      "  --date-column NAME     the dates' column, carried into --vol-out [the first\n"
      "                         column named date or time, in any case, when no other\n"
      "                         has its name]\n"
      "  --prices               SERIES holds prices p_t: the tool runs on the returns\n"
      "                         r_t = %g (log p_t - log p_{t-1}) (percent), as --returns does\n"
      "  --price-scale X        with --prices, the factor of those log returns [%g]\n"
      "%s"
      "  --iter N               iterations to run [%d]\n"
      "  --burn N               burn-in (>= 0): iterations 1..N are never stored [%d]\n"
      "  --thin N               store every N-th iteration after the burn-in [%d]\n"
      "  --seed N               seed of the chain, a 32-bit integer [%d]\n"
      "  --chains N             N chains in threads of one process, chain i with seed\n"
      "                         seed + i - 1, each the same bits as a run with that\n"
      "                         seed [%d]; with N > 1 the parameter draws get a first\n"
      "                         column chain (1..N), the paths go to one file per\n"
      "                         chain (h.csv: h.chain1.csv, h.chain2.csv, ...), the\n"
      "                         progress shown is chain 1's, and the summary adds\n"
      "                         rank-normalised split R-hat and bulk and tail effective\n"
      "                         sample sizes, warning for R-hat above %g\n"
      "  --kernel single|block  the chain: single [default], a Metropolis-Hastings step\n"
      "                         for each point of the path in turn; or block, the path\n"
      "                         in blocks of about 2/(1 - phi) points (10 to 60) proposed\n"
      "                         jointly near their conditional's mode, with mu, sigma and\n"
      "                         phi drawn again in the non-centred form: under 2 x the\n"
      "                         time per iteration, far less dependent draws; each has\n"
      "                         its own draws per seed\n"
      "  --threads N            the most threads the run uses, 1 to %d: the chains run\n"
      "                         side by side, the block kernel's path step of each on\n"
      "                         N / chains threads (at least 1) [1], its draws the same\n"
      "                         for any N (the single kernel's sweep is sequential and\n"
      "                         ignores it); with --roll-from, the origins fitted at a\n"
      "                         time, each in a thread of its own [one a processor],\n"
      "                         each origin's chains on one\n"
      "  --tails normal|t       a model of the returns themselves instead of their log\n"
      "                         squares: r_t = x_t' beta + exp(h_t/2) e_t, e_t normal or a\n"
      "                         Student-t of nu degrees of freedom with unit variance,\n"
      "                         nu - 2 ~ exponential(rate %g) [normal]. Each of --tails,\n"
      "                         --leverage, --mean and --regressors chooses that model,\n"
      "                         needs --returns or --prices, and runs the block kernel;\n"
      "                         an empty field of a table is then a missing day, which\n"
      "                         the path crosses by the AR(1) alone\n"
      "  --leverage             corr(e_t, eta_t) = rho, (rho+1)/2 ~ Beta(%g, %g): the\n"
      "                         return's shock with the next volatility shock\n"
      "  --mean none|constant|ar1\n"
      "                         x_t: nothing [none], a constant, or a constant and the\n"
      "                         previous return (a day after a missing one has no mean,\n"
      "                         so no observation); each beta_j ~ N(%g, %g)\n"
      "  --regressors FILE      CSV table of regressors, a column each after the mean's\n"
      "                         own, one row a return (its dates those of the returns\n"
      "                         when both have dates); not with --predict\n"
      "  --params-out FILE      CSV, header \"phi,mu,sigma\" (then nu, rho, beta_0, ...\n"
      "                         of a model on the returns), one row per stored draw\n"
      "                         [standard output]\n"
      "  --paths-out FILE       CSV, header \"h_1,...,h_T\", one row per stored draw\n"
      "                         [not written]\n"
      "  --format csv|binary    csv [default], or raw little-endian binary: the 8 bytes\n"
      "                         SVMHBIN2, rows and columns as unsigned 64-bit integers,\n"
      "                         then the doubles row after row (SVMHBIN1, of earlier\n"
      "                         versions: column after column); read either with\n"
      "                         svmh_read_binary(name) in Octave, svmh.read_binary(name)\n"
      "                         in Python, or SVMHBIN2 with\n"
      "                         f = fopen(name, 'r', 'ieee-le'); fread(f, 8, '*char');\n"
      "                         d = fread(f, 2, 'uint64'); X = fread(f, [d(2) d(1)], 'double')';\n"
      "  --vol-out FILE         CSV, header \"t,vol_q05,vol_q50,vol_q95\" (date first\n"
      "                         instead of t with a date column): the 5/50/95%% posterior\n"
      "                         quantiles of the volatility exp(h_t/2) at each t\n"
      "  --annualize N          the volatility of --vol-out and --predict-out times\n"
      "                         sqrt(N), N periods a year, %g to %g (252 for daily\n"
      "                         returns) [1]\n"
      "  --predict H            forecast the next H days from every stored draw: h_{T+j}\n"
      "                         by the AR(1) with that draw's phi, mu, sigma, and the\n"
      "                         return through exp(y - h) ~ chi-square(k); without\n"
      "                         --predict-out the table goes with the summary's output\n"
      "  --predict-out FILE     CSV, header \"step,vol_mean,vol_q05,vol_q50,vol_q95,\n"
      "                         return_q05,return_q95\": the forecast a day at a time\n"
      "  --predict-draws FILE   CSV, header \"h_T+1,...,h_T+H\": the forecast's draws\n"
      "  --predict-seed N       seed of the forecast's own stream, so that a forecast\n"
      "                         never moves the chain [-seed - 1, the bits of ~seed]\n"
      "  --roll-from T0         rolling forecasts out of sample: for origins t = T0,\n"
      "                         T0 + S, ... (a date of the series names its day; any\n"
      "                         other whole number is a day's number from 1), fit on\n"
      "                         the days up to t, forecast H days and\n"
      "                         score each realised return (the demeaned one under the\n"
      "                         model on y; y itself with --y): the log predictive\n"
      "                         density from every stored draw's exact law given its\n"
      "                         forecast volatility, the CRPS, the PIT and whether the\n"
      "                         5-95%% band covered it. Each origin is a fit of its own,\n"
      "                         mu_init from its window, its seed from --seed and t, so\n"
      "                         that an origin run alone gives the same bits; the other\n"
      "                         options mean what they mean for one fit. Under --mean ar1\n"
      "                         an origin whose last return is missing has no forecast:\n"
      "                         its days are scored nan, as a missing day's are\n"
      "  --roll-to T1           the last origin at most (a number or a date) [the day\n"
      "                         before the series' last]\n"
      "  --roll-step S          days between origins [1]\n"
      "  --window W             fit on the last W days up to each origin [0: all]\n"
      "  --horizon H            days scored after each origin [1]\n"
      "  --roll-out FILE        CSV, header \"origin,step,log_score,crps,pit,covered\"\n"
      "                         (then date, the scored day's, where the series has\n"
      "                         dates), a row an origin and day ahead [standard output]\n"
      "  --roll-share I/N       only the I-th of every N origins (0 <= I < N), for a run\n"
      "                         split over machines: the shares' tables, their rows put\n"
      "                         in order (--merge, or scripts/merge_rolls.sh), are the\n"
      "                         whole run's\n"
      "  --compare              SERIES... are two or more --roll-out tables of the same\n"
      "                         origins (models, kernels or settings): prints, a row a\n"
      "                         table and day ahead, the rows scored, the sum of log\n"
      "                         scores, the mean CRPS, the band's coverage, and against\n"
      "                         the first table the difference of the log scores' sums\n"
      "                         with its standard error and the Diebold-Mariano\n"
      "                         statistic and p-value (HAC variance where forecasts\n"
      "                         overlap). Tables whose rows both have dates must name\n"
      "                         the same day by each origin and day ahead\n"
      "  --merge                SERIES... are the --roll-out tables of one roll's shares\n"
      "                         (--roll-share): writes the whole run's table, their\n"
      "                         rows in order, to --roll-out [standard output]; refuses\n"
      "                         tables of other headers and a row two of them hold\n"
      "  --names LIST           with --compare, the tables' names, comma-separated [the\n"
      "                         files' names]\n"
      "  --returns              SERIES holds returns r_t: the tool runs on\n"
      "                         y_t = log(d_t^2 + c), d = r - mean(r), c = %g*mean(d^2)\n"
      "  --y                    SERIES holds y_t itself, as a file of numbers alone does;\n"
      "                         --prices, --returns and --y exclude each other\n"
      "  --summary              after the run, print mean, sd, 5/50/95%% quantiles of all\n"
      "                         draws, the effective sample size of the mean (ess: from\n"
      "                         the halves of every chain, with the variance between the\n"
      "                         chains) and its Monte Carlo error sd/sqrt(ess), for one\n"
      "                         chain as for several, of phi, mu, sigma and the\n"
      "                         volatility exp(h_t/2) at the first, middle and last t\n"
      "                         (to standard error when the draws go to standard\n"
      "                         output); a warning names the quantities of a small ess\n"
      "                         Whenever paths are stored (--summary, --paths-out), a\n"
      "                         warning names the points of the path that never moved\n"
      "  --quiet                no progress text (otherwise it goes to standard error)\n"
      "  --version              the version of svmh\n"
      "  --help                 this text\n"
      "\n"
      "Options take their value as the next argument or after '=' (--iter=5000); an\n"
      "empty value is refused, and -- ends the options (a file named -x.csv after it).\n"
      "A table's dates, where it has them, must each come after the one before, none\n"
      "missing; pandas' unnamed index 0, 1, ... numbers the rows and is no dates.\n"
      "No output may name a file the run reads (the series, --regressors, the tables\n"
      "of --compare and --merge), by any name or link.\n"
      "Numbers are written so that they read back as the same double; non-finite\n"
      "values as nan, inf, -inf. Output files appear only once complete.\n"
      "Exit status: 0 on success; 1 when an output cannot be written (found before\n"
      "the run when its folder is missing or unwritable) or the run fails; 2 on bad\n"
      "input, refused with a one-line message before anything runs.\n";
  // Measured first, so that the text is never cut short whatever it grows to.
  const auto fill = [&](char* to, std::size_t size) {
    return std::snprintf(
        to, size, format, d.price_scale, d.price_scale, settings.c_str(), d.controls.n_iter,
        d.controls.n_burn, d.controls.n_thin, d.controls.seed, d.chains,
        shared_constant_value("rhat_warning"),
        static_cast<int>(shared_constant_value("max_threads")), model.nu_rate, model.rho_a,
        model.rho_b, model.beta_mean, model.beta_var, shared_constant_value("annualize_min"),
        shared_constant_value("annualize_max"), shared_constant_value("log_square_offset"));
  };
  std::string text(static_cast<std::size_t>(fill(nullptr, 0)) + 1, '\0');
  fill(text.data(), text.size());
  text.pop_back();
  return text;
}

}  // namespace svmh
