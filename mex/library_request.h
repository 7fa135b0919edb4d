#ifndef SVMH_MEX_LIBRARY_REQUEST_H
#define SVMH_MEX_LIBRARY_REQUEST_H

// A fit request as svmh_fit and svmh_roll hand it over: a 1 x 1 struct of
// the fit options' names (fit_options.h): input, scale, iter, burn, thin,
// seed, chains, threads ([]: one a chain), kernel ([]: the model's), model
// ([] or the struct of choice_of), horizon (0: none) and values (a cell
// {name, value, ...} of settings and priors by name, in the caller's order).
// Every value is checked here for its kind and by the library for the rest,
// each refusal naming its option as Octave spells it ('chains').

#include <svmh/fit_request.h>
#include "mex.h"

namespace svmh {

// Throws operation_error with the library's identifier.
fit_request request_of(const mxArray* s);

// The choices of choice_table as svmh_fit gives them, a cell {name, value,
// ...} (fix and sigma2_prior texts, sigma2_B and h0_scale numbers), set on
// the settings of one chain run alone (a worker's) and, for a model on the
// returns, on its starts, as a fit sets them: the held parameters start at
// their values. [] sets none. Throws operation_error with the library's
// identifier.
// Sets the settings, priors and choices by name, a cell {name, value, ...}
// as the request's values (a choice of choice_table given as a text or, for
// sigma2_B and h0_scale, a number). Throws operation_error.
void set_request_values(fit_request& r, const mxArray* values);

void set_chain_choices(const mxArray* choices, sampler_settings& settings, model_spec* model);

}  // namespace svmh

#endif
