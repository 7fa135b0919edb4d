#ifndef SVMH_PARAMETER_CHOICES_H
#define SVMH_PARAMETER_CHOICES_H

// The choices of choice_table (model_spec.h) set on a fit's request and
// checked: the law of sigma2, its B, and the held parameters, given by every
// front end as a text or a number and made into the settings the chains run
// on (sampler_settings::sigma2_law, sigma2_B, held).

#include <optional>
#include <string>

#include <svmh/fit_request.h>
#include <svmh/input_check.h>

namespace svmh {

// Sets the choice `name` from its text: sigma2_prior a word, sigma2_B a
// number, h0_scale a number, fix a list "mu=0,phi=0.98" (set_held_value
// each). Refuses:
// svmh:unknownSetting for a name no table holds, svmh:badSetting for a word,
// number or list the choice does not take, each naming the option as
// `style` spells it. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_named_choice(fit_request& request,
                                                            const std::string& name,
                                                            const std::string& text,
                                                            option_style style);

// Sets sigma2_B, B of the gamma law of sigma2 (svmh:badSetting unless finite
// and > 0), as a number (set_named_value sets it so). Throws only
// std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_sigma2_B(fit_request& request, double v,
                                                        option_style style);

// Sets h0_scale, h_0 ~ N(mu, h0_scale sigma2) (svmh:badSetting unless finite
// and > 0), as a number. Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_h0_scale(fit_request& request, double v,
                                                        option_style style);

// Holds the parameter `name` (mu, phi, sigma, nu or rho) at v. Refuses
// svmh:unknownSetting for another name, svmh:badSetting for a parameter
// held twice or a value outside its range: mu finite, phi in (0, 1) (where
// phi's prior lies), sigma > 0, nu > 2, rho in (-1, 1). Throws only
// std::bad_alloc.
[[nodiscard]] std::optional<input_problem> set_held_value(fit_request& request,
                                                          const std::string& name, double v,
                                                          option_style style);

// The rules of the choices that need the model (check_fit_request makes
// them): nu held without Student-t tails, rho held without leverage
// (svmh:badModel); sigma2_B given without the gamma law, sigma2_shape or
// sigma2_rate given with it, a starting value given for a held parameter
// (svmh:badSetting). Throws only std::bad_alloc.
[[nodiscard]] std::optional<input_problem> check_choices(const fit_request& request,
                                                         option_style style);

// The starting values of the held parameters set to their values (mu_init,
// phi01_init, sigma2_init, nu_init, rho_init), so that the chains' starting
// path is drawn at them. Throws nothing.
void start_at_held_values(fit_request& request);

}  // namespace svmh

#endif
