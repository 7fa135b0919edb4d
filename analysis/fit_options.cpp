/*
 * Translates between the names of fit options and the way each interface spells them, so that one
 * message can serve them all. The lookups search the option tables in both directions, from name
 * to tool option and back. option_text and option_value_text build on them and choose the spelling
 * by style, and model_options_text strings several such names into a phrase.
 */
#include <svmh/fit_options.h>

#include <svmh/model_spec.h>
#include <svmh/settings_table.h>

namespace svmh {

namespace {

// The tool's option of a name in any of the three tables, or none.
const char* tool_option_of(std::string_view name) {
  // The tables are searched in turn and the first match wins; phi_init is tried last, and a null
  // result makes option_text fall back to the bare name.
  if (const fit_option* o = fit_option_named(name)) {
    return o->tool;
  }
  for (const setting_spec& s : settings_table) {
    if (name == s.name) {
      return s.option;
    }
  }
  for (const prior_spec& p : prior_table) {
    if (name == p.name) {
      return p.option;
    }
  }
  for (const choice_spec& c : choice_table) {
    if (name == c.name) {
      return c.option;
    }
  }
  return name == "phi_init" ? "--phi-init" : nullptr;
}

}  // namespace

// The pointer leads into the table itself, so the caller does not own it; an unknown name gives
// null.
const fit_option* fit_option_named(std::string_view name) {
  for (const fit_option& o : fit_options) {
    if (name == o.name) {
      return &o;
    }
  }
  return nullptr;
}

// The way back from an option to its name covers settings and priors; an option of another table
// gives null.
const char* named_value_of_tool_option(std::string_view option) {
  for (const setting_spec& s : settings_table) {
    if (option == s.option) {
      return s.name;
    }
  }
  for (const prior_spec& p : prior_table) {
    if (option == p.option) {
      return p.name;
    }
  }
  return nullptr;
}

std::string option_text(std::string_view name, option_style style) {
  switch (style) {
    case option_style::tool:
      // "input" stands for a choice of three options, so it has no single spelling to look up.
      if (name == "input") {
        return "--returns, --prices or --y";
      }
      if (const char* tool = tool_option_of(name)) {
        return tool;
      }
      break;
    case option_style::quoted:
      return "'" + std::string(name) + "'";
    case option_style::keyword:
      break;
  }
  return std::string(name);
}

// For input and prices: --prices in the tool style, input='prices' as a keyword, 'input', 'prices'
// when quoted.
std::string option_value_text(std::string_view name, std::string_view value, option_style style) {
  switch (style) {
    case option_style::tool:
      if (name == "input") {
        return "--" + std::string(value);
      }
      return option_text(name, style) + " " + std::string(value);
    case option_style::keyword:
      return std::string(name) + "='" + std::string(value) + "'";
    case option_style::quoted:
      break;
  }
  return "'" + std::string(name) + "', '" + std::string(value) + "'";
}

std::string model_options_text(option_style style) {
  const char* const names[] = {"tails", "leverage", "mean", "regressors"};
  std::string text;
  // The bound 4 and the last index 3 follow the length of `names`. The keyword style gives
  // "tails=, leverage=, mean= and regressors=".
  for (int i = 0; i < 4; ++i) {
    text += (i == 0   ? ""
             : i == 3 ? " and "
                      : ", ") +
            option_text(names[i], style) + (style == option_style::keyword ? "=" : "");
  }
  return text;
}

}  // namespace svmh
