#ifndef SVMH_FIT_OPTIONS_H
#define SVMH_FIT_OPTIONS_H

// The options of a fit, once: their names (svmh_fit's and svmh.fit's), the
// tool's options, their values and what each means. With the settings'
// table (settings_table.h) and the priors' (model_spec.h) they are every
// option a fit takes; the refusals name them as each front end spells them,
// and the help texts are made from them.

#include <optional>
#include <string>
#include <string_view>

namespace svmh {

// How a front end spells an option in its messages: the tool's --chains,
// Python's keyword chains, Octave's quoted 'chains'.
enum class option_style { tool, keyword, quoted };

struct fit_option {
  const char* name;     // as svmh_fit and svmh.fit name it
  const char* tool;     // the tool's option; for input, its values are the tool's flags
  const char* value;    // the tool's value: "N", "X", "single|block"; "" for a flag
  const char* meaning;  // a clause, without the default and the range
  const char* detail;   // what follows them, or ""
  // The default: a shared constant's name (shared_constants.h), else the
  // text of default_word.
  const char* default_constant;
  const char* default_word;
  const char* most;  // the shared constant that is the most it may be, or nullptr
};

inline constexpr fit_option fit_options[] = {
    {"input", "--returns|--prices|--y", "", "what the series holds",
     "returns (in percent for the default priors), prices (made scale * diff(log p)) or y itself",
     nullptr, "returns", nullptr},
    {"scale", "--price-scale", "X", "the factor of the log returns of prices", "", "price_scale",
     nullptr, nullptr},
    {"iter", "--iter", "N", "iterations to run", "", "n_iter", nullptr, nullptr},
    {"burn", "--burn", "N", "burn-in (>= 0): the first iterations, never stored", "", "n_burn",
     nullptr, nullptr},
    {"thin", "--thin", "N",
     "thinning (>= 1): of the iterations after the burn-in, one in so many is stored", "", "n_thin",
     nullptr, nullptr},
    {"seed", "--seed", "N", "seed of the first chain, a 32-bit integer",
     "chain i runs with seed + i - 1", "seed", nullptr, nullptr},
    {"chains", "--chains", "N", "chains, side by side in threads", "", "chains", nullptr,
     "max_chains"},
    {"threads", "--threads", "N", "the most threads the fit uses",
     "the chains side by side, the block kernel's path step of each on threads / chains (at "
     "least 1); the draws are the same for any number",
     nullptr, "one a chain", "max_threads"},
    {"kernel", "--kernel", "single|block", "the chain",
     "single, a Metropolis-Hastings step for each point of the path, or block, the path in "
     "blocks with mu, sigma and phi drawn again in the non-centred form",
     nullptr, "single; block for a model on the returns", nullptr},
    {"thin_paths", "--thin-paths", "N",
     "the paths' thinning (>= 1): the paths of the stored draws 1, N + 1, 2N + 1, ... of each "
     "chain are kept",
     "the parameters and h_T are kept for every stored draw", nullptr, "1", nullptr},
    {"paths", "--paths", "all|last", "what each kept path holds",
     "all, h_t of every day, or last, h_T alone (memory of the draws, not of the draws times the "
     "days)",
     nullptr, "all", nullptr},
    {"keep", "--keep", "h0,scales", "further draws kept, comma-separated",
     "h0, the path's first day h_1 of every stored draw, and scales, the Student-t errors' scales "
     "l_t of each kept path's draw",
     nullptr, "none", nullptr},
    {"tails", "--tails", "normal|t",
     "a model of the returns themselves, r_t = x_t' beta + exp(h_t/2) e_t",
     "e_t normal or a unit-variance Student-t", nullptr, "normal", nullptr},
    {"leverage", "--leverage", "",
     "corr(e_t, eta_t) = rho, the return's shock with the next volatility shock", "", nullptr,
     "none", nullptr},
    {"mean", "--mean", "none|constant|ar1..ar10",
     "x_t: nothing, a constant, or a constant and the p previous returns (arP, an AR(p) mean)", "",
     nullptr, "none", nullptr},
    {"regressors", "--regressors", "FILE", "the mean's further columns, one row a return", "",
     nullptr, "none", nullptr},
    {"horizon", "--predict", "H", "days forecast after the last", "", nullptr, "none",
     "max_horizon"},
    {"predict_regressors", "--predict-regressors", "FILE",
     "the regressors' values on the days forecast, for a mean with regressors",
     "a table as the regressors' (the same columns by name, in order), a row a day ahead from "
     "the day after the last (at least H rows; those past H unused), dated after the series' "
     "last date where both have dates; the forecast is then conditional on them",
     nullptr, "none", nullptr},
};

// The row of `name`, or none. Throws nothing.
[[nodiscard]] const fit_option* fit_option_named(std::string_view name);

// The setting's or prior's name whose tool option is `option` (--phi-a:
// phi_a), or nullptr. Throws nothing.
[[nodiscard]] const char* named_value_of_tool_option(std::string_view option);

// The option `name` (a fit option's, a setting's or a prior's name) as
// `style` spells it: --chains, chains, 'chains'. A name that no table holds
// is spelled as it is. Throws only std::bad_alloc.
[[nodiscard]] std::string option_text(std::string_view name, option_style style);

// The option with a value as `style` spells it: --kernel single,
// kernel='single', 'kernel', 'single'; the input's values as the tool's
// flags (--prices). Throws only std::bad_alloc.
[[nodiscard]] std::string option_value_text(std::string_view name, std::string_view value,
                                            option_style style);

// The options of a model on the returns as `style` lists them: "--tails,
// --leverage, --mean and --regressors". Throws only std::bad_alloc.
[[nodiscard]] std::string model_options_text(option_style style);

}  // namespace svmh

#endif
