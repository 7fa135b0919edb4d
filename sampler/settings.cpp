#include <svmh/sampler.h>

#include <stdexcept>

namespace svmh {

namespace {

const char* const slot_names[n_settings] = {"k",       "phi_a",        "phi_b",       "mu_mean",
                                            "mu_var",  "sigma2_shape", "sigma2_rate", "phi01_init",
                                            "mu_init", "sigma2_init"};

}  // namespace

double setting_slot(const sampler_settings& s, int i) {
  const double slots[n_settings] = {s.k,       s.phi_a,        s.phi_b,       s.mu_mean,
                                    s.mu_var,  s.sigma2_shape, s.sigma2_rate, s.phi01_init,
                                    s.mu_init, s.sigma2_init};
  if (i < 0 || i >= n_settings) {
    throw std::out_of_range("settings slot out of range");
  }
  return slots[i];
}

const char* setting_name(int i) {
  if (i < 0 || i >= n_settings) {
    throw std::out_of_range("settings slot out of range");
  }
  return slot_names[i];
}

sampler_settings settings_from_slots(const double* slots) {
  return {slots[0], slots[1], slots[2], slots[3], slots[4],
          slots[5], slots[6], slots[7], slots[8], slots[9]};
}

}  // namespace svmh
