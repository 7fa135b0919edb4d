// One call of the module through the stand-in host, for measuring a whole
// call in a process of its own:
//   svmh_gateway_call MODULE T N_ITER N_BURN N_THIN NLHS

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_series.h"
#include "standin_host.h"

using namespace svmh;

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: svmh_gateway_call MODULE T N_ITER N_BURN N_THIN NLHS\n");
    return 2;
  }
  // The series depends on T alone and the settings are fixed, so calls with the same arguments get
  // the same inputs.
  const auto T = static_cast<int32_t>(std::atoi(argv[2]));
  const arma::vec y = bench_series(T);
  const sampler_settings s = bench_settings();
  const double slots[10] = {s.k,       s.phi_a,        s.phi_b,       s.mu_mean,
                            s.mu_var,  s.sigma2_shape, s.sigma2_rate, s.phi01_init,
                            s.mu_init, s.sigma2_init};
  // The series and the settings go in as column vectors, N_ITER, N_BURN and N_THIN as double
  // scalars, then a constant 1.
  std::vector<mxArray*> inputs = {make_double(y.n_elem, 1, {y.begin(), y.end()}),
                                  make_double(10, 1, {slots, slots + 10}),
                                  make_scalar(std::atof(argv[3])),
                                  make_scalar(std::atof(argv[4])),
                                  make_scalar(std::atof(argv[5])),
                                  make_scalar(1)};
  loaded_module module = load_module(argv[1]);
  module_call call = call_module(module, std::atoi(argv[6]), {inputs.begin(), inputs.end()});
  // A raised error, an escape or an interrupt each count as failure and give exit status 1; a
  // wrong argument count gives 2 before anything is loaded.
  const bool ok = !call.raised_error && !call.escaped && !call.interrupted;
  if (!ok) {
    std::fprintf(stderr, "svmh_gateway_call: %s %s\n", call.error_id.c_str(),
                 call.error_message.c_str());
  }
  // Reached after a failed call too, so outputs and inputs are released either way, and the module
  // is unloaded last.
  release_outputs(call);
  for (mxArray* a : inputs) {
    destroy_array(a);
  }
  unload_module(module);
  return ok ? 0 : 1;
}
