#ifndef SVMH_PYTHON_REQUEST_H
#define SVMH_PYTHON_REQUEST_H

// A fit request as the Python layer hands it over, a dict of the fit
// options' names (fit_options.h): input, scale, iter, burn, thin, seed,
// chains, threads (None: one a chain), kernel (None: the model's), model
// (None, or a dict of python_returns.h), horizon (0: none) and values (a
// list of (name, value) pairs of settings and priors by name, in the
// caller's order). The Python layer has checked the values' types; the
// library checks everything else.

#include <pybind11/pybind11.h>

#include <svmh/fit_request.h>

namespace svmh {

// The request of the dict; InputError for a setting's name or value the
// library refuses.
fit_request request_of_dict(const pybind11::dict& d);

}  // namespace svmh

#endif
