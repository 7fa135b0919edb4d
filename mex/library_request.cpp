/*
 * Turns the host's request struct into a fit_request, starting from the defaults and overwriting
 * what the struct gives. request_of reads the fixed fields first, then what to keep of the paths,
 * and last the name and value pairs, which therefore act on a request whose model is already in
 * place. set_chain_choices sends its pairs down the same route for callers that hold only settings
 * and perhaps a model. Problems returned or thrown by the library leave here as operation_error
 * with their own identifier.
 */
#include "library_request.h"

#include <cmath>
#include <optional>
#include <string>

#include <svmh/error_ids.h>
#include <svmh/parameter_choices.h>
#include <svmh/refusal.h>
#include "library_arrays.h"
#include "library_returns.h"

namespace svmh {

namespace {

// The array still belongs to the struct, so callers must not destroy it. A field that exists but
// was never filled also reads as null and is refused as absent.
const mxArray* field_of(const mxArray* s, const char* name) {
  const mxArray* a = mxGetField(s, 0, name);
  if (a == nullptr) {
    refuse(std::string("the request has no field '") + name + "'");
  }
  return a;
}

// [], '' and {} all count as empty, but a struct never does: a 0 x 0 struct given as the model
// goes on to choice_of instead of leaving the default.
bool is_empty(const mxArray* a) {
  return mxGetNumberOfElements(a) == 0 && !mxIsStruct(a);
}

// A count (chains, threads, horizon): one real number, whole, in its range.
int32_t count_of(const mxArray* a, const char* name) {
  // Logical and char arrays are not numeric to the host, so true or '4' becomes an absent value,
  // and check_fit_count words that refusal too.
  const bool number = mxIsNumeric(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) == 1;
  const std::optional<double> v = number ? std::optional<double>(mxGetScalar(a)) : std::nullopt;
  if (const auto problem = check_fit_count(name, v, option_style::quoted)) {
    throw operation_error{problem->id, problem->message};
  }
  // Dereferencing and narrowing rely on the check above having refused an absent or unsuitable
  // value.
  return static_cast<int32_t>(*v);
}

// The quoted name is a temporary that lives until text_of returns, long enough for its c_str
// pointer.
std::string word_of(const mxArray* a, const char* name) {
  return text_of(a, ("'" + std::string(name) + "'").c_str());
}

// The settings, priors and choices by name, {name, value, ...}, each set as
// given; a choice (choice_table) is given as a text.
void set_values(fit_request& r, const mxArray* values) {
  if (!mxIsCell(values) || mxGetNumberOfElements(values) % 2 != 0) {
    refuse("the request's values must be a cell of names and values, in pairs");
  }
  // Pairs are applied in order, so a failure leaves the earlier ones set in r. Names sit at even
  // i, and the message counts from 1: the third pair has i = 4 and is called argument 5.
  for (std::size_t i = 0; i + 1 < mxGetNumberOfElements(values); i += 2) {
    const mxArray* name = mxGetCell(values, i);
    const mxArray* value = mxGetCell(values, i + 1);
    if (name == nullptr || !mxIsChar(name)) {
      refuse("argument " + std::to_string(i + 1) + " must be a setting's name");
    }
    const std::string n = text_of(name, "a setting's name");
    // The value's type picks the route: the text '5' is handled as a choice and never converted to
    // a number.
    if (value != nullptr && mxIsChar(value)) {  // a choice's text: 'fix', 'mu=0,phi=0.98'
      const std::string text = text_of(value, ("'" + n + "'").c_str());
      if (const auto problem = set_named_choice(r, n, text, option_style::quoted)) {
        throw operation_error{problem->id, problem->message};
      }
      continue;
    }
    // Tests only type and count; NaN and Inf pass on to set_named_value.
    if (value == nullptr || !mxIsNumeric(value) || mxIsComplex(value) ||
        mxGetNumberOfElements(value) != 1) {
      throw operation_error{ids::bad_setting, "'" + n + "' must be a finite real number"};
    }
    if (const auto problem = set_named_value(r, n, mxGetScalar(value), option_style::quoted)) {
      throw operation_error{problem->id, problem->message};
    }
  }
}

// What the fit keeps of its paths, when the request says: thin_paths,
// paths and keep (a text of comma-separated words, or a cell of them).
void set_kept(fit_request& r, const mxArray* s) {
  // thin_paths acts as the switch: without it paths and keep are not even read, with it both must
  // be present.
  if (mxGetField(s, 0, "thin_paths") == nullptr) {
    return;
  }
  r.kept.thin_paths = count_of(field_of(s, "thin_paths"), "thin_paths");
  const mxArray* keep = field_of(s, "keep");
  std::string words;
  if (mxIsCell(keep)) {
    for (std::size_t i = 0; i < mxGetNumberOfElements(keep); ++i) {
      const mxArray* word = mxGetCell(keep, i);
      // {'h0', 'scales'} becomes h0,scales, the same text a caller could give directly; an
      // unfilled cell adds an empty word.
      words += (i == 0 ? "" : ",") + (word == nullptr ? std::string() : word_of(word, "keep"));
    }
  } else if (!is_empty(keep)) {
    words = word_of(keep, "keep");
  }
  try {
    r.kept.paths = path_keeping_named(word_of(field_of(s, "paths"), "paths"), option_style::quoted);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  if (const auto problem = set_kept_words(r.kept, words, option_style::quoted)) {
    throw operation_error{problem->id, problem->message};
  }
}

}  // namespace

void set_request_values(fit_request& r, const mxArray* values) {
  set_values(r, values);
}

// Works on a scratch request and writes back only at the end, so a refused choice leaves settings
// and model as they were. model may be null.
void set_chain_choices(const mxArray* choices, sampler_settings& settings, model_spec* model) {
  if (is_empty(choices)) {
    return;
  }
  fit_request r = default_fit_request();
  r.settings = settings;
  if (model != nullptr) {
    r.model = *model;
  }
  set_request_values(r, choices);
  // Must follow the choices, so that it sees the values they set.
  start_at_held_values(r);
  settings = r.settings;
  if (model != nullptr) {
    *model = r.model;
  }
}

fit_request request_of(const mxArray* s) {
  if (!mxIsStruct(s) || mxGetNumberOfElements(s) != 1) {
    refuse("the request must be a 1 x 1 struct (input, scale, iter, ...)");
  }
  fit_request r = default_fit_request();
  try {
    r.input = series_kind_named(word_of(field_of(s, "input"), "input"), option_style::quoted);
    if (!is_empty(field_of(s, "kernel"))) {
      r.kernel = kernel_named(word_of(field_of(s, "kernel"), "kernel"), option_style::quoted);
    }
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  r.scale = scalar_of(field_of(s, "scale"), "'scale'");
  r.controls.n_iter = control_of(field_of(s, "iter"), "'iter'");
  r.controls.n_burn = control_of(field_of(s, "burn"), "'burn'");
  r.controls.n_thin = control_of(field_of(s, "thin"), "'thin'");
  r.controls.seed = control_of(field_of(s, "seed"), "'seed'");
  r.chains = count_of(field_of(s, "chains"), "chains");
  if (!is_empty(field_of(s, "threads"))) {
    r.threads = count_of(field_of(s, "threads"), "threads");
  }
  const mxArray* horizon = field_of(s, "horizon");
  // A numeric 0 keeps the default horizon and skips the range check; anything else, [] included,
  // goes to count_of.
  if (!(mxIsNumeric(horizon) && mxGetNumberOfElements(horizon) == 1 && mxGetScalar(horizon) == 0)) {
    r.horizon = count_of(horizon, "horizon");
  }
  if (!is_empty(field_of(s, "model"))) {
    r.model = choice_of(field_of(s, "model"));
  }
  set_kept(r, s);
  set_values(r, field_of(s, "values"));
  return r;
}

}  // namespace svmh
