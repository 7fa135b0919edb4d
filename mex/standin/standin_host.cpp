// The test host. A real host keeps one console and one interpreter per
// process; so does this one, in the single host_state below.

#include "standin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

// The class decides how the bytes of `real` are read; their number is m * n * element_size(cls).
// Of a complex array only the flag is kept, with no imaginary data.
struct mxArray_tag {
  array_class cls;
  bool complex;
  bool sparse;
  size_t m, n;
  std::vector<unsigned char> real;  // raw storage of the real part
};

namespace {

size_t element_size(array_class cls) {
  switch (cls) {
    case array_class::double_array:
      return 8;
    case array_class::single_array:
    case array_class::int32_array:
      return 4;
    case array_class::logical_array:
      return 1;
    case array_class::char_array:
      return 2;
  }
  return 8;
}

struct host_state {
  host_settings settings;
  // Points at a local of call_module, so it is set only while the module runs and is null
  // otherwise.
  module_call* call = nullptr;    // the call in progress
  // Not an owner on success: it serves to free the arrays of a call that failed.
  std::vector<mxArray*> created;  // arrays created during it
};

host_state& host() {
  static host_state state;
  return state;
}

// Formats in two passes: the first only measures, the second writes. Measuring uses up a va_list,
// hence the copy. The extra byte in the second pass is the string's own terminator, and a failed
// measurement gives an empty text.
std::string formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace

mxArray* make_array(array_class cls, size_t m, size_t n, bool complex, bool sparse) {
  return new mxArray_tag{cls, complex, sparse,
                         m,   n,       std::vector<unsigned char>(m * n * element_size(cls), 0)};
}

mxArray* make_double(size_t m, size_t n, const std::vector<double>& values) {
  mxArray* a = make_array(array_class::double_array, m, n);
  // Bounded on both sides: surplus values are dropped, and missing ones stay at the zeros
  // make_array wrote.
  const size_t count = std::min(values.size(), m * n);
  if (count > 0) {
    std::memcpy(a->real.data(), values.data(), count * sizeof(double));
  }
  return a;
}

mxArray* make_scalar(double v) {
  return make_double(1, 1, {v});
}

void destroy_array(mxArray* a) {
  delete a;
}

// The array must be of class double, as eight bytes are copied for each element without looking at
// the class.
std::vector<double> array_values(const mxArray* a) {
  std::vector<double> v(a->m * a->n);
  if (!v.empty()) {
    std::memcpy(v.data(), a->real.data(), v.size() * sizeof(double));
  }
  return v;
}

void set_host_settings(const host_settings& settings) {
  host().settings = settings;
}

loaded_module load_module(const std::string& path) {
  loaded_module m;
  // RTLD_NOW resolves the module's function imports here, so a missing host function fails the
  // load and not a later call. RTLD_LOCAL keeps the exports of several loaded modules, which share
  // names, apart.
  m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m.handle == nullptr) {
    throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  }
  m.mex_function = reinterpret_cast<void (*)(int, mxArray**, int, const mxArray**)>(
      dlsym(m.handle, "mexFunction"));
  m.api_version = reinterpret_cast<void (*)(uint32_t*, uint32_t*)>(
      dlsym(m.handle, "mexfilerequiredapiversion"));
  if (m.mex_function == nullptr || m.api_version == nullptr) {
    dlclose(m.handle);
    throw std::runtime_error(path + " lacks mexFunction or mexfilerequiredapiversion");
  }
  return m;
}

void unload_module(loaded_module& module) {
  if (module.handle != nullptr) {
    dlclose(module.handle);
  }
  // Clearing the handle makes a second unload do nothing.
  module = loaded_module{};
}

// Runs one call and sorts its ending by the exception that leaves the module. host_error must be
// caught before std::exception, its base, or a raised error would count as escaped. After a normal
// return the outputs belong to the caller, who frees them with release_outputs.
module_call call_module(const loaded_module& module, int nlhs,
                        const std::vector<const mxArray*>& inputs) {
  module_call call;
  // With nlhs = 0 there is still one slot, which a module may fill.
  call.outputs.assign(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
  host_state& h = host();
  h.call = &call;
  h.created.clear();
  try {
    module.mex_function(nlhs, call.outputs.data(), static_cast<int>(inputs.size()),
                        const_cast<const mxArray**>(inputs.data()));
  } catch (const host_error& e) {
    call.raised_error = true;
    call.error_id = e.id;
    call.error_message = e.what();
  } catch (const host_interrupt&) {
    call.interrupted = true;
  } catch (const std::exception& e) {
    call.escaped = true;
    call.escaped_what = e.what();
  } catch (...) {
    call.escaped = true;
    call.escaped_what = "an exception of unknown type";
  }
  if (call.raised_error || call.interrupted || call.escaped) {
    // A failed call's outputs are the host's to drop.
    for (mxArray* a : h.created) {
      destroy_array(a);
    }
    // The slots may point at arrays just freed; nulling them keeps release_outputs from freeing
    // them again.
    call.outputs.assign(call.outputs.size(), nullptr);
  }
  h.call = nullptr;
  h.created.clear();
  return call;
}

void release_outputs(module_call& call) {
  // By reference, so that each slot is nulled in place and a repeated release is harmless;
  // deleting a null slot does nothing.
  for (mxArray*& a : call.outputs) {
    destroy_array(a);
    a = nullptr;
  }
}

// The host interface the module imports.

extern "C" {

double* mxGetPr(const mxArray* a) {
  return reinterpret_cast<double*>(const_cast<unsigned char*>(a->real.data()));
}

double mxGetScalar(const mxArray* a) {
  // An empty array has no bytes to read, so it answers 0 before its storage is touched.
  if (a->m * a->n == 0) {
    return 0;
  }
  const unsigned char* p = a->real.data();
  switch (a->cls) {
    case array_class::double_array: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case array_class::single_array: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case array_class::int32_array: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case array_class::logical_array:
      return p[0];
    case array_class::char_array: {
      uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
  return 0;
}

size_t mxGetM(const mxArray* a) {
  return a->m;
}
size_t mxGetN(const mxArray* a) {
  return a->n;
}
size_t mxGetNumberOfElements(const mxArray* a) {
  return a->m * a->n;
}
bool mxIsDouble(const mxArray* a) {
  return a->cls == array_class::double_array;
}
bool mxIsComplex(const mxArray* a) {
  return a->complex;
}
bool mxIsSparse(const mxArray* a) {
  return a->sparse;
}
bool mxIsNumeric(const mxArray* a) {
  return a->cls == array_class::double_array || a->cls == array_class::single_array ||
         a->cls == array_class::int32_array;
}

mxArray* mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity) {
  host_state& h = host();
  // Dividing first avoids a product that wraps: with m = n = 2^32, m * n wraps to 0 and would pass
  // the size test below, while 2^34 / 8 / 2^32 = 0 is less than m and refuses it. The test of n
  // guards the division.
  const bool overflows = n != 0 && m > h.settings.max_array_bytes / 8 / n;
  if (overflows || m * n * 8 > h.settings.max_array_bytes) {
    // Throws, so the array below is not made after a refusal.
    mexErrMsgIdAndTxt("host:nomem", "Out of memory: cannot make a %zu x %zu array", m, n);
  }
  mxArray* a = make_array(array_class::double_array, m, n);
  h.created.push_back(a);
  return a;
}

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  // Outside a call there is nowhere to record, and the text is only measured.
  if (module_call* call = host().call) {
    call->printed.push_back(text);
    // Kept in step with `printed`, so a test can tell text passed as the format from text passed
    // as an argument.
    call->formats.push_back(format);
  }
  return static_cast<int>(text.size());
}

void mexWarnMsgIdAndTxt(const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = std::string(id) + ": " + formatted(format, args);
  va_end(args);
  if (module_call* call = host().call) {
    call->warnings.push_back(std::move(text));
  }
}

void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  // The text is complete and the va_list ended before the throw, which unwinds through the module
  // to call_module.
  throw host_error(id, text);
}

int mexEvalString(const char*) {
  host_state& h = host();
  if (h.call != nullptr) {
    ++h.call->polls;
    // Polls count from 1 in each call, so a setting of 3 throws at the third poll only, and 0
    // never does.
    if (h.settings.interrupt_at_poll > 0 && h.call->polls == h.settings.interrupt_at_poll) {
      throw host_interrupt{};
    }
  }
  return 0;
}

}  // extern "C"
