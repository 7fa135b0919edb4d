// Feeds the module's gateway, through our stand-in host, calls of 0 to 7
// inputs of random class, shape, size and contents, asking for 0 to 3
// outputs, and calls of the documented shape with random contents. Any exception that leaves the
// module, crash, sanitizer finding or leak is a fault.
//
// To keep each call quick, a control value inside the 32-bit range whose
// magnitude exceeds 2000 is reduced modulo 2000, and the host refuses arrays
// above 64 MiB; values outside the 32-bit range are passed as they are.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <svmh/settings_table.h>

#include "standin_host.h"

extern "C" void mexfilerequiredapiversion(uint32_t*, uint32_t*);

namespace {

const double special_values[] = {
    0.0, 1.0,          -1.0,         2.0,           2.9,           -2.9,        10.0,     50.0,
    1e3, 0.5,          0.95,         1e-300,        1e300,         -1e300,      INFINITY, -INFINITY,
    NAN, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967296.0};

double element(FuzzedDataProvider& fdp) {
  switch (fdp.ConsumeIntegralInRange(0, 3)) {
    case 0: {
      const std::vector<uint8_t> raw = fdp.ConsumeBytes<uint8_t>(8);
      double v = 0;
      if (!raw.empty()) {
        std::memcpy(&v, raw.data(), raw.size());
      }
      return v;
    }
    case 1:
      return fdp.ConsumeIntegralInRange(-64, 64) / 8.0;
    case 2:
      return special_values[fdp.ConsumeIntegralInRange<size_t>(
          0, sizeof special_values / sizeof special_values[0] - 1)];
    default:
      return fdp.ConsumeProbability<double>() * 20 - 10;
  }
}

double bounded_control(double v) {
  if (std::isfinite(v) && std::fabs(v) > 2000 && std::fabs(v) < 2147483648.0) {
    return std::fmod(v, 2000);
  }
  return v;
}

mxArray* fuzzed_array(FuzzedDataProvider& fdp, int slot) {
  const auto cls = static_cast<array_class>(fdp.ConsumeIntegralInRange(0, 4));
  const bool complex = fdp.ConsumeIntegralInRange(0, 7) == 0;
  const bool sparse = fdp.ConsumeIntegralInRange(0, 7) == 0;
  const size_t m = fdp.ConsumeIntegralInRange<size_t>(0, slot == 0 ? 300 : 12);
  const size_t n = fdp.ConsumeIntegralInRange<size_t>(0, slot <= 1 ? 12 : 2);
  if (cls != array_class::double_array) {
    return make_array(cls, m, n, complex, sparse);
  }
  std::vector<double> values(m * n);
  for (double& v : values) {
    v = element(fdp);
    if (slot >= 2) {
      v = bounded_control(v);
    }
  }
  mxArray* a = make_double(m, n, values);
  if (complex || sparse) {
    mxArray* flagged = make_array(cls, m, n, complex, sparse);
    destroy_array(a);
    return flagged;
  }
  return a;
}

// A value near a typical setting of slot i, or now and then any value.
double setting_value(FuzzedDataProvider& fdp, int slot) {
  if (fdp.ConsumeIntegralInRange(0, 7) == 0) {
    return element(fdp);
  }
  const double typical = svmh::settings_table[slot].default_value;
  return typical * (0.5 + fdp.ConsumeProbability<double>()) + element(fdp) * 1e-3;
}

// A call of the documented shape: six inputs, a double column series, ten
// settings near typical ones and small controls; now and then one part is
// replaced by a random array, so that mutations explore around valid calls.
std::vector<mxArray*> well_formed_call(FuzzedDataProvider& fdp) {
  std::vector<mxArray*> inputs;
  const size_t T = fdp.ConsumeIntegralInRange<size_t>(0, 300);
  std::vector<double> y(T);
  for (double& v : y) {
    v = fdp.ConsumeIntegralInRange(0, 15) == 0 ? element(fdp)
                                               : fdp.ConsumeProbability<double>() * 8 - 6;
  }
  inputs.push_back(make_double(T, 1, y));
  std::vector<double> settings(10);
  for (int i = 0; i < 10; ++i) {
    settings[static_cast<size_t>(i)] = setting_value(fdp, i);
  }
  inputs.push_back(make_double(1, 10, settings));
  inputs.push_back(make_scalar(fdp.ConsumeIntegralInRange(-5, 300)));
  inputs.push_back(make_scalar(fdp.ConsumeIntegralInRange(-50, 300)));
  inputs.push_back(make_scalar(fdp.ConsumeIntegralInRange(-2, 20)));
  inputs.push_back(make_scalar(fdp.ConsumeIntegral<int32_t>()));
  if (fdp.ConsumeIntegralInRange(0, 3) == 0) {
    const auto slot = fdp.ConsumeIntegralInRange<size_t>(0, 5);
    destroy_array(inputs[slot]);
    inputs[slot] = fuzzed_array(fdp, static_cast<int>(slot));
  }
  return inputs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  host_settings settings;
  settings.max_array_bytes = size_t{64} << 20;
  set_host_settings(settings);
  const bool well_formed = fdp.ConsumeBool();
  const int nlhs = fdp.ConsumeIntegralInRange(0, 3);
  std::vector<mxArray*> inputs;
  if (well_formed) {
    inputs = well_formed_call(fdp);
  } else {
    const int nrhs = fdp.ConsumeIntegralInRange(0, 7);
    for (int i = 0; i < nrhs; ++i) {
      inputs.push_back(fuzzed_array(fdp, i));
    }
  }
  const loaded_module module{nullptr, &mexFunction, &mexfilerequiredapiversion};
  module_call call = call_module(module, nlhs, {inputs.begin(), inputs.end()});
  if (call.escaped) {
    std::abort();  // an exception the host cannot handle left the module
  }
  release_outputs(call);
  for (mxArray* a : inputs) {
    destroy_array(a);
  }
  return 0;
}
