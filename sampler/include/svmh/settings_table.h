#ifndef SVMH_SAMPLER_SETTINGS_TABLE_H
#define SVMH_SAMPLER_SETTINGS_TABLE_H

// The ten settings, once: their names, the tool's options, where each lives
// in sampler_settings (the slot order), the defaults for daily returns in
// percent (the record's initial values), what each means and what the input
// check demands. The tool's options, its --help, its defaults, the input
// check, the slots of every front end and the Python module are made from
// this table; a test checks svmh_settings.m and the README against it.

#include <svmh/sampler.h>

namespace svmh {

// What the input check demands of a slot besides being finite.
enum class setting_demand {
  positive,            // > 0
  above_minus_half_T,  // > -T/2, so that the gamma shape T/2 + value is positive
  non_negative,        // >= 0
  open_unit,           // in (0, 1), and 2 v - 1 > -1 once rounded
  any,                 // any finite number
};

struct setting_spec {
  const char* name;                  // as svmh_settings and the Python module name it
  const char* option;                // the tool's option
  double sampler_settings::*member;  // the slot's place in the record
  double default_value;              // for daily returns in percent
  setting_demand demand;
  const char* meaning;  // one line
  bool from_series;     // the front ends set it from the series unless it is given
};

// A row whose default is the record's initial value of its member, so that
// each default is written once. Throws nothing.
constexpr setting_spec setting_row(const char* name, const char* option,
                                   double sampler_settings::*member, setting_demand demand,
                                   const char* meaning, bool from_series) {
  return {name, option, member, sampler_settings{}.*member, demand, meaning, from_series};
}

// Slot i (counted from 0) is settings_table[i].
inline constexpr setting_spec settings_table[n_settings] = {
    setting_row("k", "--k", &sampler_settings::k, setting_demand::positive,
                "chi-square degrees of freedom of exp(y_t - h_t)", false),
    setting_row("phi_a", "--phi-a", &sampler_settings::phi_a, setting_demand::positive,
                "first Beta shape of the prior on (phi+1)/2", false),
    setting_row("phi_b", "--phi-b", &sampler_settings::phi_b, setting_demand::positive,
                "second Beta shape of that prior", false),
    setting_row("mu_mean", "--mu-mean", &sampler_settings::mu_mean, setting_demand::any,
                "prior mean of mu", false),
    setting_row("mu_var", "--mu-var", &sampler_settings::mu_var, setting_demand::positive,
                "prior variance of mu", false),
    setting_row("sigma2_shape", "--sigma2-shape", &sampler_settings::sigma2_shape,
                setting_demand::above_minus_half_T, "inverse-gamma shape of the prior on sigma2",
                false),
    setting_row("sigma2_rate", "--sigma2-rate", &sampler_settings::sigma2_rate,
                setting_demand::non_negative, "inverse-gamma rate of that prior", false),
    setting_row("phi01_init", "--phi01-init", &sampler_settings::phi01_init,
                setting_demand::open_unit,
                "starting value of (phi+1)/2, not of phi: 0.95 starts phi at 0.9", false),
    setting_row("mu_init", "--mu-init", &sampler_settings::mu_init, setting_demand::any,
                "starting mu", true),
    setting_row("sigma2_init", "--sigma2-init", &sampler_settings::sigma2_init,
                setting_demand::positive, "starting sigma2", false),
};

// The demand as a user reads it: "> 0", "> -T/2", ">= 0", "in (0, 1)",
// "finite".
// Throws nothing.
[[nodiscard]] const char* demand_text(setting_demand demand);

// The defaults of the table as settings, slot by slot. Throws nothing.
[[nodiscard]] sampler_settings default_settings();

}  // namespace svmh

#endif
