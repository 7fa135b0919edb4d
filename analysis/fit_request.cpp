/*
 * Turns a fit request into a prepared fit, runs its chains, and draws the warnings and forecast
 * from them. Named values are first written into the request, with flags for the settings and
 * priors the caller gave. prepare_fit then checks the request, builds the series, fills the
 * starting values that come from it, and settles seeds and threads; the run, memory, warning and
 * forecast functions read the result. Most checks hand back the first problem found as an
 * optional, which prepare_fit throws as a refusal, its options spelled in the caller's style.
 */
#include <svmh/fit_request.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <svmh/error_ids.h>
#include <svmh/frozen_points.h>
#include <svmh/future_regressors.h>
#include <svmh/message_text.h>
#include <svmh/number_text.h>
#include <svmh/parameter_choices.h>
#include <svmh/refusal.h>
#include <svmh/returns.h>
#include <svmh/run_health.h>
#include <svmh/series_dates.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>

namespace svmh {

namespace {

input_problem problem(const char* id, std::string message) {
  return {id, std::move(message)};
}

int32_t shared_limit(const char* name) {
  return static_cast<int32_t>(shared_constant_value(name));
}

// Reached from check_fit_request when the model is on the returns. The input kind is tested before
// the kernel and the regressors, so a request with several conflicts is told about the input
// first.
std::optional<input_problem> check_model_rule(const fit_request& r, option_style style) {
  const std::string options = model_options_text(style);
  if (r.input == series_kind::y) {
    // --returns or --prices, not --y; input='returns' or 'prices', not 'y'
    const auto word = [style](const char* value) {
      return style == option_style::tool ? option_value_text("input", value, style)
                                         : "'" + std::string(value) + "'";
    };
    return problem(ids::bad_model, options + " model the returns themselves: they need " +
                                       option_value_text("input", "returns", style) + " or " +
                                       word("prices") + ", not " + word("y"));
  }
  // The kernel is an optional: one left unset does not equal single, passes here, and becomes
  // block in kernel_of.
  if (r.kernel == chain_kernel::single) {
    return problem(ids::bad_model, options + " are sampled by the block kernel only: drop " +
                                       option_value_text("kernel", "single", style));
  }
  // Regressors enter the mean, so a forecast day has no mean without their values on that day.
  if (r.horizon > 0 && r.model.regressors.n_cols > 0 && !r.future_regressors) {
    return problem(ids::bad_model,
                   option_text("horizon", style) + " with " + option_text("regressors", style) +
                       ": a forecast needs the regressors' values on the days ahead; give them "
                       "with " +
                       option_text("predict_regressors", style) + ", or forecast without " +
                       option_text("regressors", style));
  }
  if (r.future_regressors && r.model.regressors.n_cols == 0) {
    return problem(ids::bad_model, option_text("predict_regressors", style) +
                                       " gives the regressors' values on the days ahead, but "
                                       "the mean has no " +
                                       option_text("regressors", style));
  }
  return std::nullopt;
}

// A prior given to the model on y, which has none.
std::optional<input_problem> check_priors_belong(const fit_request& r, option_style style) {
  // The flags are tested, not the values, so a prior given at exactly its default is refused too.
  for (std::size_t i = 0; i < n_priors; ++i) {
    if (r.priors_given[i]) {
      return problem(ids::bad_argument, option_text(prior_table[i].name, style) +
                                            " belongs to a model on the returns: choose it "
                                            "with " +
                                            model_options_text(style));
    }
  }
  return std::nullopt;
}

// thin_paths is checked for its range first, so the rules below can take it as a whole number of
// at least 1.
std::optional<input_problem> check_kept_outputs(const fit_request& r, option_style style) {
  const kept_outputs& k = r.kept;
  const std::string thin = option_text("thin_paths", style);
  if (auto p = check_fit_count("thin_paths", k.thin_paths, style)) {
    return p;
  }
  // A thinning of 1 drops nothing, so it may stand beside paths kept for the last day alone; 2 or
  // more may not.
  if (k.thin_paths > 1 && k.paths != path_keeping::all) {
    return problem(ids::bad_argument,
                   thin + " thins the whole paths: with " +
                       option_value_text("paths", path_keeping_name(k.paths), style) +
                       " h_T is kept for every draw, so drop " + thin);
  }
  if (k.scales && !(r.model.on_returns && r.model.tails == return_errors::student_t)) {
    return problem(ids::bad_model, option_value_text("keep", "scales", style) +
                                       ": the scales l_t belong to Student-t errors; choose them "
                                       "with " +
                                       option_value_text("tails", "t", style));
  }
  return std::nullopt;
}

// Joins the two ways of reporting: the checks return a problem, and prepare_fit, which has no way
// to return one, throws it.
void refuse_with(const std::optional<input_problem>& p) {
  if (p) {
    throw refusal_of(*p);
  }
}

// Drops NaN and infinite values, so the result can be shorter than the input and its positions no
// longer match the days.
arma::vec observed_days(const arma::vec& r) {
  return r.elem(arma::find_finite(r));
}

// The series' dates checked: none, or one a value under the rule of every
// series' dates.
void check_dates(const std::vector<std::string>& dates, arma::uword values) {
  if (dates.empty()) {
    return;
  }
  // The count is compared with the values as given. For prices this must come before make_series,
  // which drops the first date along with the day that has no return.
  if (dates.size() != values) {
    throw refusal(ids::bad_dates, "there are " + std::to_string(dates.size()) + " dates for " +
                                      std::to_string(values) +
                                      " values: give one date a value, or none");
  }
  if (const auto problem = dates_problem(dates, "the dates")) {
    throw refusal(ids::bad_dates, *problem);
  }
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// `text` with each whole word `word` replaced by `by`.
std::string with_word_replaced(std::string text, const std::string& word, const std::string& by) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    const std::size_t end = at + word.size();
    // A match with a name character on either side is part of a longer name and is skipped: n_iter
    // is left alone inside n_iters.
    if ((at > 0 && is_name_char(text[at - 1])) || (end < text.size() && is_name_char(text[end]))) {
      at = end;
      continue;
    }
    text.replace(at, word.size(), by);
    // The search goes on after the inserted text. A replacement may contain the word itself, as
    // 'nu_rate' in quotes contains nu_rate, and searching it again would never end.
    at += by.size();
  }
  return text;
}

// The run's refusal, its names of the controls (n_iter, n_burn, n_thin) and
// of a model's priors (nu_rate) spelled as `style` spells the options
// (--iter, 'nu_rate'); the rules themselves are the run's.
input_problem styled_problem(input_problem p, option_style style) {
  const std::pair<const char*, const char*> controls[] = {
      {"n_iter", "iter"}, {"n_burn", "burn"}, {"n_thin", "thin"}};
  for (const auto& [run_name, option] : controls) {
    p.message = with_word_replaced(p.message, run_name, option_text(option, style));
  }
  for (const prior_spec& prior : prior_table) {
    p.message = with_word_replaced(p.message, prior.name, option_text(prior.name, style));
  }
  return p;
}

// With a design the chains run on its returns, so those are checked with the design's model;
// without one, y is checked. It reads what make_series stored, so it must run after it.
std::optional<input_problem> check_series(const prepared_fit& f, option_style style) {
  const fit_request& r = f.request;
  if (!f.design) {
    return check_run_inputs(f.y, r.settings, r.controls);
  }
  auto p = check_returns_inputs(f.design->returns, f.design->model, r.settings, r.controls);
  // The ids are compared as text, not as pointers. Problems with another id are returned with
  // their wording unchanged.
  if (p && std::string_view(p->id) == ids::bad_model) {
    return styled_problem(*p, style);
  }
  return p;
}

// Needs f.y in place and settings.k final, since the starting value is computed from both. A
// setting the caller gave is left alone, even if it equals the default.
void set_from_series(prepared_fit& f) {
  fit_request& r = f.request;
  for (int slot = 0; slot < n_settings; ++slot) {
    if (settings_table[slot].from_series && !r.given[slot]) {
      r.settings.*settings_table[slot].member = mu_init_from_series(f.y, r.settings.k);
    }
  }
}

// The regressors' dates, where both they and the returns have them, the
// returns' day by day (a count of rows other than the returns' is the
// design's to refuse).
void check_regressor_dates(const model_spec& model, const std::vector<std::string>& dates,
                           arma::uword returns, option_style style) {
  const std::vector<std::string>& theirs = model.regressor_dates;
  // A differing number of rows or dates is passed over in silence here, because the comparison
  // below pairs entries by position.
  if (theirs.empty() || dates.empty() || model.regressors.n_rows != returns ||
      theirs.size() != dates.size()) {
    return;
  }
  for (std::size_t t = 0; t < theirs.size(); ++t) {
    // Dates are compared as text, so 2 and 2.0 count as different days. Rows are numbered from 1
    // in the message.
    if (theirs[t] != dates[t]) {
      throw refusal(ids::bad_regressors,
                    option_text("regressors", style) + ": row " + std::to_string(t + 1) +
                        " is dated " + printable_text(theirs[t]) + ", but return " +
                        std::to_string(t + 1) + " is dated " + printable_text(dates[t]));
    }
  }
}

// The model's series: the returns of prices (dates with them), then the
// design of a model on the returns, and y.
void make_series(prepared_fit& f, const arma::vec& values, option_style style) {
  const fit_request& r = f.request;
  if (r.input == series_kind::y) {
    // y is taken as it stands: no returns and no design are made, and the absent design is what
    // later tells the other functions that the chain runs on y.
    f.y = values;
    return;
  }
  f.returns = values;
  if (r.input == series_kind::prices) {
    // The refusal keeps its id and gains the input option in front, so the caller sees that the
    // fault lies in the prices.
    try {
      f.returns = returns_from_prices(values, r.scale, r.model.on_returns);
    } catch (const refusal& e) {
      throw refusal(e.id, option_value_text("input", "prices", style) + ": " + e.what());
    }
    if (!f.dates.empty()) {
      // Three prices dated a, b and c give two returns, dated b and c. Without this the dates
      // would be one longer than the returns and a day out of step.
      f.dates.erase(f.dates.begin());  // each return has the date of its later price
    }
  }
  if (r.model.on_returns) {
    check_regressor_dates(r.model, f.dates, f.returns.n_elem, style);
    f.design = make_returns_design(f.returns, r.model);
    // Days without a finite return are left out of y, so y may be shorter than the design's
    // returns. It serves the starting value here; the chains themselves get the returns.
    f.y = log_squared_returns(observed_days(f.design->returns));
  } else {
    f.y = log_squared_returns(f.returns);
  }
}

}  // namespace

// The given flags stay as the request's own defaults leave them: the values set here do not count
// as the caller's.
fit_request default_fit_request() {
  fit_request r;
  r.scale = shared_constant_value("price_scale");
  r.settings = default_settings();
  r.controls = default_run_controls();
  r.chains = shared_limit("chains");
  return r;
}

series_kind series_kind_named(const std::string& word, option_style style) {
  // Words are matched through series_kind_name, so reading and writing share one spelling.
  for (const series_kind kind : {series_kind::returns, series_kind::prices, series_kind::y}) {
    if (word == series_kind_name(kind)) {
      return kind;
    }
  }
  throw refusal(ids::bad_argument, option_text("input", style) + " is '" + word +
                                       "', but must be 'returns', 'prices' or 'y'");
}

const char* series_kind_name(series_kind kind) {
  return kind == series_kind::prices ? "prices" : kind == series_kind::y ? "y" : "returns";
}

chain_kernel kernel_named(const std::string& word, option_style style) {
  if (word == "single" || word == "block") {
    return word == "single" ? chain_kernel::single : chain_kernel::block;
  }
  throw refusal(ids::bad_argument, option_text("kernel", style) + " is '" + word +
                                       "', but must be 'single' or 'block'");
}

const char* kernel_name(chain_kernel kernel) {
  return kernel == chain_kernel::block ? "block" : "single";
}

namespace {

// A setting by name (settings_table's, or phi_init: phi itself, stored as
// (phi + 1)/2 in phi01_init), checked without the series' length.
std::optional<input_problem> set_setting(sampler_settings& settings,
                                         std::array<bool, n_settings>& given,
                                         const std::string& name, double v, option_style style) {
  std::string slot_name = name;
  if (name == "phi_init") {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(v > -1 && v < 1)) {
      return problem(ids::bad_setting, option_text(name, style) + " is " + number_text(v) +
                                           ", but must lie in (-1, 1)");
    }
    // The search goes by the stored name while messages keep the caller's. The value moves from
    // (-1, 1) to (0, 1): phi = 0.9 is stored as 0.95.
    slot_name = "phi01_init";
    v = (v + 1) / 2;
  }
  for (int slot = 0; slot < n_settings; ++slot) {
    if (slot_name == settings_table[slot].name) {
      // sigma2_shape's bound, > -T/2, needs the series' length: the run's
      // check has it; here only its finiteness is checked.
      const bool needs_series = settings_table[slot].demand == setting_demand::above_minus_half_T;
      // The largest int32 as the length puts the bound -T/2 near -1.07e9, low enough to leave the
      // real bound to check_series.
      if (auto p = check_setting(slot, v, needs_series ? std::numeric_limits<int32_t>::max() : 0)) {
        return p;
      }
      settings.*settings_table[slot].member = v;
      // This flag keeps set_from_series from replacing the caller's value later.
      given[slot] = true;
      return std::nullopt;
    }
  }
  const char* see = style == option_style::tool      ? "--help"
                    : style == option_style::keyword ? "svmh.settings_table()"
                                                     : "help svmh_settings";
  return problem(ids::unknown_setting, "unknown setting '" + name + "' (see " + see + ")");
}

}  // namespace

// Tries sigma2_B and h0_scale, then the priors, and hands what is left to set_setting, which is
// where an unknown name gets its message.
std::optional<input_problem> set_named_value(fit_request& request, const std::string& name,
                                             double v, option_style style) {
  if (name == "sigma2_B") {
    return set_sigma2_B(request, v, style);
  }
  if (name == "h0_scale") {
    return set_h0_scale(request, v, style);
  }
  for (std::size_t i = 0; i < n_priors; ++i) {
    if (name == prior_table[i].name) {
      // Finiteness is the one rule applied to a prior here. Whether the model takes priors at all
      // is left to check_fit_request, since the model may be chosen after the prior is named.
      if (!std::isfinite(v)) {
        return problem(ids::bad_model,
                       option_text(name, style) + " is " + number_text(v) + ", but must be finite");
      }
      request.model.priors.*prior_table[i].member = v;
      request.priors_given[i] = true;
      return std::nullopt;
    }
  }
  return set_setting(request.settings, request.given, name, v, style);
}

std::optional<input_problem> check_fit_count(std::string_view name, std::optional<double> v,
                                             option_style style) {
  return check_fit_count_as(name, option_text(name, style), v);
}

// The name must be one that fit_option_named knows, because the row it finds is read at once. An
// option without a limit of its own is bounded by the largest int32. The least count is 1, so
// callers that use 0 for "not set" must skip this check.
std::optional<input_problem> check_fit_count_as(std::string_view name, const std::string& shown,
                                                std::optional<double> v) {
  const fit_option* option = fit_option_named(name);
  const double most = option->most != nullptr ? shared_constant_value(option->most)
                                              : std::numeric_limits<int32_t>::max();
  return whole_number_problem(shown, v, 1, most, name == "horizon" ? " days" : "");
}

sampler_settings settings_by_name(const std::vector<std::pair<std::string, double>>& values,
                                  const arma::vec* y, option_style style) {
  fit_request r = default_fit_request();
  for (const auto& [name, v] : values) {
    if (const auto p = set_setting(r.settings, r.given, name, v, style)) {
      throw refusal_of(*p);
    }
  }
  // Without a series, the settings that would come from it keep their plain defaults.
  if (y != nullptr) {
    if (y->n_elem == 0 || !y->is_finite()) {
      throw refusal(ids::bad_series, "the series y must be non-empty and finite");
    }
    // A temporary fit lets set_from_series do the work. The request is copied in after the named
    // values are set, so a given k is used and a given starting value is kept.
    prepared_fit f;
    f.request = r;
    f.y = *y;
    set_from_series(f);
    r.settings = f.request.settings;
  }
  return r.settings;
}

path_keeping path_keeping_named(const std::string& word, option_style style) {
  if (word == "all") {
    return path_keeping::all;
  }
  if (word == "last") {
    return path_keeping::last;
  }
  throw refusal(ids::bad_argument, option_text("paths", style) + " is '" + printable_text(word) +
                                       "', but must be all or last");
}

const char* path_keeping_name(path_keeping paths) {
  return paths == path_keeping::last ? "last" : "all";
}

// Flags are only turned on, never cleared, and those set before a bad word stay set when the list
// is refused.
std::optional<input_problem> set_kept_words(kept_outputs& kept, const std::string& list,
                                            option_style style) {
  std::size_t start = 0;
  while (start <= list.size()) {
    // With no further comma the word runs to the end of the list. For "h0,scales" the words are
    // cut at 0 to 2 and 3 to 9, then start becomes 10, past the size of 9, and the loop ends.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    if (word == "h0") {
      kept.h0 = true;
    } else if (word == "scales") {
      // An empty list is accepted and sets nothing, but an empty word in a longer list is refused,
      // as in "h0," where the loop's <= gives one more pass after the comma.
      kept.scales = true;
    } else if (!(word.empty() && list.empty())) {
      return problem(ids::bad_argument, option_text("keep", style) + " is '" +
                                            printable_text(list) +
                                            "', but must be h0, scales or both, comma-separated");
    }
    start = comma + 1;
  }
  return std::nullopt;
}

// Writes the form set_kept_words reads, with h0 first whatever order the caller used.
std::string kept_words(const kept_outputs& kept) {
  std::string words = kept.h0 ? "h0" : "";
  if (kept.scales) {
    words += words.empty() ? "scales" : ",scales";
  }
  return words;
}

// An explicit choice wins; otherwise a model on the returns gets block, the one kernel
// check_model_rule allows it, and a fit to y gets single.
chain_kernel kernel_of(const fit_request& request) {
  if (request.kernel) {
    return *request.kernel;
  }
  return request.model.on_returns ? chain_kernel::block : chain_kernel::single;
}

// Needs no series, so it can run before any data is read. The order matters in places: the seed
// test relies on a chain count and controls that have already passed.
std::optional<input_problem> check_fit_request(const fit_request& r, option_style style) {
  if (auto p = check_fit_count("chains", r.chains, style)) {
    return p;
  }
  // Zero threads means the caller gave none, and prepare_fit then uses one a chain.
  if (r.threads != 0) {
    if (auto p = check_fit_count("threads", r.threads, style)) {
      return p;
    }
  }
  // Zero means no forecast, which the count check, starting at 1, would refuse.
  if (r.horizon != 0) {
    if (auto p = check_fit_count("horizon", r.horizon, style)) {
      return p;
    }
  }
  if (!(std::isfinite(r.scale) && r.scale > 0)) {
    return problem(ids::bad_argument, option_text("scale", style) + " is " + number_text(r.scale) +
                                          ", but must be a finite number > 0");
  }
  if (auto p = check_run_controls(r.controls)) {
    return styled_problem(*p, style);
  }
  // Each chain has a seed of its own, so a seed that fits alone can still be too large with many
  // chains.
  if (!chain_seeds_fit(r.controls.seed, r.chains)) {
    return problem(ids::bad_control,
                   option_text("seed", style) + " " + std::to_string(r.controls.seed) + " with " +
                       option_text("chains", style) + " " + std::to_string(r.chains) +
                       " gives seeds above the 32-bit range");
  }
  if (auto p = check_kept_outputs(r, style)) {
    return p;
  }
  if (r.future_regressors && r.horizon == 0) {
    return problem(ids::bad_argument, option_text("predict_regressors", style) +
                                          " gives the regressors' values on the days ahead of a "
                                          "forecast: it needs " +
                                          option_text("horizon", style));
  }
  // Must be tested here: for a fit to y the next step looks at the priors alone and would let the
  // table through unnoticed.
  if (r.future_regressors && !r.model.on_returns) {
    return problem(ids::bad_model, option_text("predict_regressors", style) +
                                       " belongs to a model on the returns with " +
                                       option_text("regressors", style));
  }
  if (auto p = r.model.on_returns ? check_model_rule(r, style) : check_priors_belong(r, style)) {
    return p;
  }
  return check_choices(r, style);
}

// The reference points into `fit`, which must outlive it. Its length is the T of the run: it
// counts missing days of the returns, which y leaves out.
const arma::vec& chain_series(const prepared_fit& fit) {
  return fit.design ? fit.design->returns : fit.y;
}

// Takes the steps in the order they depend on each other: request, dates, series, starting values,
// then forecast and threads. It throws a refusal at the first failure, so a returned fit has
// passed them all.
prepared_fit prepare_fit(const fit_request& request, const arma::vec& values,
                         std::vector<std::string> dates, option_style style) {
  refuse_with(check_fit_request(request, style));
  check_dates(dates, values.n_elem);
  prepared_fit f;
  f.request = request;
  // The choice is stored so that later readers of the request find a kernel set, and kernel_of
  // returns the same one in run_fit.
  f.request.kernel = kernel_of(request);
  start_at_held_values(f.request);
  f.dates = std::move(dates);
  make_series(f, values, style);
  // The defaults drawn from the series need a series that passes the check.
  refuse_with(check_series(f, style));
  set_from_series(f);
  // The second pass covers the starting values that set_from_series has just written into the
  // settings.
  refuse_with(check_series(f, style));
  if (f.design && request.horizon > 0 && !can_forecast(*f.design, request.model)) {
    throw refusal(ids::bad_model,
                  option_text("horizon", style) + ": " + unforecastable_reason(request.model));
  }
  if (request.future_regressors && request.horizon > 0) {
    // f.dates now holds the dates of the returns, so the days ahead are compared with the last
    // return's date.
    f.future_regressors =
        future_regressors_of(*request.future_regressors, request.model, f.dates, request.horizon,
                             option_text("predict_regressors", style));
  }
  const int32_t most = request.threads > 0 ? request.threads : request.chains;
  f.seeds = chain_seeds(request.controls.seed, request.chains);
  // No more threads than chains can be used across chains. With 8 threads and 4 chains, 4 chains
  // run at once and path_threads_of_chains settles the threads within each; with no count given, 4
  // chains get 4 threads and 1 path thread each.
  f.threads = std::min(most, request.chains);
  f.request.controls.threads =
      request.threads > 0 ? path_threads_of_chains(request.threads, request.chains) : 1;
  f.parameter_names = parameter_names(request.model);
  return f;
}

namespace {

// The fit's own choices overwrite those fields of the caller's plan; the other fields pass through
// unchanged.
chain_outputs_plan plan_of(const prepared_fit& fit, chain_outputs_plan plan) {
  plan.seeds = fit.seeds;
  plan.threads = fit.threads;
  plan.horizon = fit.request.horizon;
  const kept_outputs& k = fit.request.kept;
  plan.path_thin = static_cast<arma::uword>(k.thin_paths);
  plan.last_day_only = k.paths == path_keeping::last;
  plan.keep_h0 = k.h0;
  plan.keep_scales = k.scales;
  return plan;
}

}  // namespace

std::pair<arma::uword, arma::uword> kept_path_shape(const prepared_fit& fit) {
  const kept_outputs& k = fit.request.kept;
  // The clamps keep a negative count from turning into a huge unsigned one: the rows then come
  // from 0 kept draws, and the thinning is at least 1.
  const auto n_keep = static_cast<arma::uword>(std::max(compute_n_keep(fit.request.controls), 0));
  return {kept_path_rows(n_keep, static_cast<arma::uword>(std::max(k.thin_paths, 1))),
          kept_path_columns(chain_series(fit).n_elem, k.paths == path_keeping::last)};
}

// Uses the same plan_of, draw count and series as run_fit, so the memory is judged for the run
// that would really take place.
std::optional<input_problem> check_fit_memory(const prepared_fit& fit, chain_outputs_plan plan,
                                              double extra) {
  return check_memory_for_chains(plan_of(fit, std::move(plan)),
                                 compute_n_keep(fit.request.controls),
                                 series_length(chain_series(fit)), extra);
}

chains_outcome run_fit(const prepared_fit& fit, chain_outputs_plan plan,
                       const progress_report& progress, const stop_request& should_stop) {
  const fit_request& r = fit.request;
  // The model pointer is null for a fit to y. Otherwise it points into `fit`, which must stay
  // alive for the whole call.
  return run_chains_with_outputs(chain_series(fit), r.settings, r.controls, kernel_of(r),
                                 plan_of(fit, std::move(plan)), progress, should_stop,
                                 fit.design ? &fit.design->model : nullptr);
}

std::string chain_prefix(std::size_t chains, std::size_t i) {
  // The index starts at 0 and the text at 1: the first of four chains gives "chain 1: ". A lone
  // chain needs no prefix.
  return chains == 1 ? "" : "chain " + std::to_string(i + 1) + ": ";
}

std::vector<fit_warning> fit_warnings(const prepared_fit& fit,
                                      const std::vector<chain_draws>& chains, bool frozen_tracked,
                                      option_style style) {
  std::vector<fit_warning> warnings;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    // Zero here means no non-finite draw was recorded. These warnings come one a chain, while
    // frozen points are judged over all chains together and give at most one.
    if (chains[i].health.first_non_finite_iteration > 0) {
      warnings.push_back({ids::non_finite_draws, chain_prefix(chains.size(), i) +
                                                     non_finite_draws_warning(chains[i].health)});
    }
  }
  if (frozen_tracked) {
    const arma::uword T = chain_series(fit).n_elem;
    std::string text = frozen_points_warning(frozen_points_of_chains(chains), T, fit.dates, style);
    if (!text.empty()) {
      warnings.push_back({ids::frozen_points, std::move(text)});
    }
  }
  return warnings;
}

forecast_draws forecast_of_fit(const prepared_fit& fit, const std::vector<chain_draws>& chains) {
  const fit_request& r = fit.request;
  // Without a seed of its own the forecast derives one from the run's seed, so repeating the run's
  // seed repeats the forecast's seed too.
  const int32_t seed = r.forecast_seed.value_or(default_forecast_seed(r.controls.seed));
  if (fit.design) {
    // With a design the forecast needs the model's mean and the regressors ahead; a fit to y needs
    // just k.
    return forecast_from_chains(
        chains, r.horizon, forecast_model_of(*fit.design, r.model, fit.future_regressors), seed);
  }
  return forecast_from_chains(chains, r.horizon, r.settings.k, seed);
}

}  // namespace svmh
