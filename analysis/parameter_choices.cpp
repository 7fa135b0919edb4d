/*
 * Turns named choices and held parameter values, given as text or as numbers, into fields of a
 * fit_request, and reports a problem as an id with a message, or nullopt when there is none. Text
 * enters through set_named_choice, which parses it and passes numbers to the same setters that
 * callers can use directly, so both ways meet the same range checks and set the same choices_given
 * flags. Rules that link several choices are left to check_choices, which needs the filled
 * request. start_at_held_values must come after it, since it marks mu_init as given, which
 * check_choices refuses beside a held mu.
 */
#include <svmh/parameter_choices.h>

#include <cmath>
#include <stdexcept>

#include <svmh/error_ids.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include <svmh/settings_table.h>

namespace svmh {

namespace {

input_problem problem(const char* id, std::string message) {
  return {id, std::move(message)};
}

// Returns n_choices for an unknown name. Callers that pass a literal such as "fix" index
// choices_given with the result unchecked, so those names have to stay in choice_table.
std::size_t choice_index(const std::string& name) {
  for (std::size_t i = 0; i < n_choices; ++i) {
    if (name == choice_table[i].name) {
      return i;
    }
  }
  return n_choices;
}

// The held value of `name`, or nullptr for a name that is no parameter's.
std::optional<double>* held_slot(held_parameters& held, const std::string& name) {
  if (name == "mu") {
    return &held.mu;
  }
  if (name == "phi") {
    return &held.phi;
  }
  if (name == "sigma") {
    return &held.sigma;
  }
  if (name == "nu") {
    return &held.nu;
  }
  return name == "rho" ? &held.rho : nullptr;
}

// What the value of a held parameter must be, or nullptr where v is one.
const char* held_range_problem(const std::string& name, double v) {
  // Comes first so that infinities and NaN are refused for mu too, which has no other limit. The
  // ranges below are open: phi = 1 or nu = 2 is refused.
  if (!std::isfinite(v)) {
    return "be finite";
  }
  if (name == "phi" && !(v > 0 && v < 1)) {
    return "lie in (0, 1), where phi's prior lies";
  }
  if (name == "sigma" && !(v > 0)) {
    return "be > 0";
  }
  if (name == "nu" && !(v > 2)) {
    return "be > 2";
  }
  if (name == "rho" && !(v > -1 && v < 1)) {
    return "lie in (-1, 1)";
  }
  return nullptr;
}

// Walks the list from comma to comma: "mu=0,phi=0.98" gives "mu=0", then start = 5 gives
// "phi=0.98", which has no comma after it and ends the loop. Each item takes effect as it is read,
// so when a later one fails, the earlier ones stay held in the request.
std::optional<input_problem> set_held_list(fit_request& request, const std::string& list,
                                           option_style style) {
  const std::string what = option_text("fix", style);
  std::string::size_type start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
    const auto eq = item.find('=');
    // An empty item has no '=' either, so an empty list and a trailing comma are refused here, as
    // is "=3", which has no name.
    if (eq == std::string::npos || eq == 0) {
      return problem(ids::bad_setting, what + " has '" + item +
                                           "', but takes NAME=X items separated by commas, "
                                           "e.g. mu=0,phi=0.98");
    }
    double v = 0;
    try {
      // Only the first '=' splits the item, so "mu=1=2" passes "1=2" on as the number's text.
      v = parse_double(item.substr(eq + 1), what + "'s " + item.substr(0, eq));
    } catch (const std::invalid_argument& e) {
      return problem(ids::bad_setting, e.what());
    }
    if (auto p = set_held_value(request, item.substr(0, eq), v, style)) {
      return p;
    }
    if (comma == std::string::npos) {
      return std::nullopt;
    }
    start = comma + 1;
  }
}

// The word must match exactly; any other leaves the law as it was.
std::optional<input_problem> set_sigma2_law(fit_request& request, const std::string& word,
                                            option_style style) {
  if (word != "inverse_gamma" && word != "gamma") {
    return problem(ids::bad_setting, option_text("sigma2_prior", style) + " is '" + word +
                                         "', but must be inverse_gamma or gamma");
  }
  request.settings.sigma2_law = word == "gamma" ? sigma2_prior::gamma : sigma2_prior::inverse_gamma;
  return std::nullopt;
}

// A number's choice (sigma2_B, h0_scale) from its text.
template <typename Set>
std::optional<input_problem> set_number_text(fit_request& request, const char* name,
                                             const std::string& text, option_style style,
                                             Set&& set) {
  // parse_double signals bad text by throwing. Catching it here lets callers handle unreadable
  // text and a value out of range in the same way, as a returned problem.
  try {
    return set(request, parse_double(text, option_text(name, style)), style);
  } catch (const std::invalid_argument& e) {
    return problem(ids::bad_setting, e.what());
  }
}

std::optional<input_problem> positive_number_problem(const char* name, double v,
                                                     option_style style) {
  if (std::isfinite(v) && v > 0) {
    return std::nullopt;
  }
  return problem(ids::bad_setting, option_text(name, style) + " is " + number_text(v) +
                                       ", but must be a finite number > 0");
}

// The settings slot of `name`, or n_settings for none.
int setting_slot_named(const char* name) {
  int slot = 0;
  while (slot < n_settings && std::string_view(name) != settings_table[slot].name) {
    ++slot;
  }
  return slot;
}

// A name absent from settings_table reads as not given here and is ignored by mark_given, so a
// misspelt name would turn off a check without any error.
bool setting_given(const fit_request& r, const char* name) {
  const int slot = setting_slot_named(name);
  return slot < n_settings && r.given[slot];
}

void mark_given(fit_request& r, const char* name) {
  const int slot = setting_slot_named(name);
  if (slot < n_settings) {
    r.given[slot] = true;
  }
}

// A number's choice that must be finite and > 0 (sigma2_B, h0_scale): marked
// given, checked, then `set`.
template <typename Set>
std::optional<input_problem> set_positive_choice(fit_request& request, const char* name, double v,
                                                 option_style style, Set&& set) {
  // The flag is set before the check, so it stays set even when v is refused; the value itself is
  // stored only after the check passes.
  request.choices_given[choice_index(name)] = true;
  if (auto p = positive_number_problem(name, v, style)) {
    return p;
  }
  set();
  return std::nullopt;
}

bool prior_given(const fit_request& r, const char* name) {
  for (std::size_t i = 0; i < n_priors; ++i) {
    if (std::string_view(name) == prior_table[i].name) {
      return r.priors_given[i];
    }
  }
  return false;
}

// A start given for a held parameter, which starts at its value.
std::optional<input_problem> check_held_starts(const fit_request& r, option_style style) {
  const held_parameters& held = r.settings.held;
  // The starts of mu, phi and sigma are looked up among the settings, those of nu and rho among
  // the priors. The order of the rows decides which clash is reported when there are several.
  const std::pair<bool, const char*> starts[] = {
      {held.mu && setting_given(r, "mu_init"), "mu_init"},
      {held.phi && setting_given(r, "phi01_init"), "phi01_init"},
      {held.sigma && setting_given(r, "sigma2_init"), "sigma2_init"},
      {held.nu && prior_given(r, "nu_init"), "nu_init"},
      {held.rho && prior_given(r, "rho_init"), "rho_init"}};
  for (const auto& [given, name] : starts) {
    if (given) {
      return problem(ids::bad_setting, option_text(name, style) + " with " +
                                           option_text("fix", style) +
                                           ": a held parameter starts at its value; drop one");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<input_problem> set_named_choice(fit_request& request, const std::string& name,
                                              const std::string& text, option_style style) {
  const std::size_t i = choice_index(name);
  if (i == n_choices) {
    return problem(ids::unknown_setting, "unknown choice '" + name + "'");
  }
  request.choices_given[i] = true;
  if (name == "sigma2_prior") {
    return set_sigma2_law(request, text, style);
  }
  if (name == "sigma2_B") {
    return set_number_text(request, "sigma2_B", text, style, set_sigma2_B);
  }
  if (name == "h0_scale") {
    return set_number_text(request, "h0_scale", text, style, set_h0_scale);
  }
  // Whatever name was not matched above is read as a list of held values, so a new row in
  // choice_table needs its own branch before this line.
  return set_held_list(request, text, style);
}

std::optional<input_problem> set_sigma2_B(fit_request& request, double v, option_style style) {
  return set_positive_choice(request, "sigma2_B", v, style, [&] { request.settings.sigma2_B = v; });
}

std::optional<input_problem> set_h0_scale(fit_request& request, double v, option_style style) {
  return set_positive_choice(request, "h0_scale", v, style, [&] { request.settings.h0_scale = v; });
}

// Checks in turn that the name is known, that it is not held yet and that v is in range, and
// writes the slot only when all three pass. The slot lives in the request, so a repeat is caught
// across separate calls as well as within one list.
std::optional<input_problem> set_held_value(fit_request& request, const std::string& name, double v,
                                            option_style style) {
  request.choices_given[choice_index("fix")] = true;
  const std::string what = option_text("fix", style);
  std::optional<double>* slot = held_slot(request.settings.held, name);
  if (slot == nullptr) {
    return problem(ids::unknown_setting,
                   what + " names '" + name + "', but holds mu, phi, sigma, nu and rho only");
  }
  if (slot->has_value()) {
    return problem(ids::bad_setting, what + " holds " + name + " twice: give it once");
  }
  if (const char* range = held_range_problem(name, v)) {
    return problem(ids::bad_setting,
                   what + " holds " + name + " at " + number_text(v) + ", but it must " + range);
  }
  *slot = v;
  return std::nullopt;
}

std::optional<input_problem> check_choices(const fit_request& r, option_style style) {
  const held_parameters& held = r.settings.held;
  const model_spec& m = r.model;
  const std::string fix = option_text("fix", style);
  if (held.nu && !(m.on_returns && m.tails == return_errors::student_t)) {
    return problem(ids::bad_model, fix + " holds nu, which only a model on the returns with " +
                                       option_value_text("tails", "t", style) + " has");
  }
  if (held.rho && !(m.on_returns && m.leverage)) {
    return problem(ids::bad_model, fix + " holds rho, which only a model on the returns with " +
                                       option_text("leverage", style) + " has");
  }
  // The law and its parameters may arrive in any order, so their match can only be judged here:
  // set_sigma2_B accepts 0.5 under either law, and the value is refused now if the law is not
  // gamma.
  const bool gamma = r.settings.sigma2_law == sigma2_prior::gamma;
  if (!gamma && r.choices_given[choice_index("sigma2_B")]) {
    return problem(ids::bad_setting, option_text("sigma2_B", style) + " is the gamma law's: give " +
                                         option_value_text("sigma2_prior", "gamma", style) +
                                         " with it");
  }
  for (const char* name : {"sigma2_shape", "sigma2_rate"}) {
    if (gamma && setting_given(r, name)) {
      return problem(ids::bad_setting, option_text(name, style) +
                                           " belongs to the inverse-gamma law of sigma2, not to " +
                                           option_value_text("sigma2_prior", "gamma", style) +
                                           ": give " + option_text("sigma2_B", style) + " instead");
    }
  }
  return check_held_starts(r, style);
}

void start_at_held_values(fit_request& request) {
  const held_parameters& held = request.settings.held;
  sampler_settings& s = request.settings;
  if (held.mu) {
    s.mu_init = *held.mu;
    mark_given(request, "mu_init");
  }
  if (held.phi) {
    // This start is on the (0, 1) scale that (-1, 1) maps to: a held phi of 0.98 starts at 0.99.
    s.phi01_init = (*held.phi + 1) / 2;
  }
  if (held.sigma) {
    // The start is a variance while sigma is held as a standard deviation, so 0.2 becomes 0.04.
    s.sigma2_init = *held.sigma * *held.sigma;
  }
  // The starts of nu and rho are kept with the model's priors, not with the sampler's settings.
  if (held.nu) {
    request.model.priors.nu_init = *held.nu;
  }
  if (held.rho) {
    request.model.priors.rho_init = *held.rho;
  }
}

}  // namespace svmh
