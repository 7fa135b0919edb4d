#ifndef SVMH_SAMPLER_SETTINGS_TABLE_H
#define SVMH_SAMPLER_SETTINGS_TABLE_H

// The ten settings, once: their names, the tool's options, the defaults for
// daily returns in percent, what each means and what the input check demands.
// The tool's options, its --help, its defaults, the input check and the
// Python module are made from this table; a test checks svmh_settings.m and
// the README against it.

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
  const char* name;      // as svmh_settings and the Python module name it
  const char* option;    // the tool's option
  double default_value;  // for daily returns in percent
  setting_demand demand;
  const char* meaning;  // one line
  bool from_series;     // the front ends set it from the series unless it is given
};

// Slot i (counted from 0) is settings_table[i].
inline constexpr setting_spec settings_table[n_settings] = {
    {"k", "--k", 1.0, setting_demand::positive, "chi-square degrees of freedom of exp(y_t - h_t)",
     false},
    {"phi_a", "--phi-a", 20.0, setting_demand::positive,
     "first Beta shape of the prior on (phi+1)/2", false},
    {"phi_b", "--phi-b", 1.5, setting_demand::positive, "second Beta shape of that prior", false},
    {"mu_mean", "--mu-mean", 0.0, setting_demand::any, "prior mean of mu", false},
    {"mu_var", "--mu-var", 100.0, setting_demand::positive, "prior variance of mu", false},
    {"sigma2_shape", "--sigma2-shape", 2.5, setting_demand::above_minus_half_T,
     "inverse-gamma shape of the prior on sigma2", false},
    {"sigma2_rate", "--sigma2-rate", 0.025, setting_demand::non_negative,
     "inverse-gamma rate of that prior", false},
    {"phi01_init", "--phi01-init", 0.95, setting_demand::open_unit,
     "starting value of (phi+1)/2, not of phi", false},
    {"mu_init", "--mu-init", 0.0, setting_demand::any, "starting mu", true},
    {"sigma2_init", "--sigma2-init", 0.05, setting_demand::positive, "starting sigma2", false},
};

// The demand as a user reads it: "> 0", "> -T/2", ">= 0", "in (0, 1)",
// "finite".
const char* demand_text(setting_demand demand);

// The defaults of the table as settings.
sampler_settings default_settings();

}  // namespace svmh

#endif
