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

}  // namespace svmh

#endif
