#include <svmh/sampler.h>
#include <svmh/settings_table.h>

#include <stdexcept>

namespace svmh {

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
  return settings_table[i].name;
}

const char* demand_text(setting_demand demand) {
  switch (demand) {
    case setting_demand::positive:
      return "> 0";
    case setting_demand::above_minus_half_T:
      return "> -T/2";
    case setting_demand::non_negative:
      return ">= 0";
    case setting_demand::open_unit:
      return "in (0, 1)";
    case setting_demand::any:
      break;
  }
  return "finite";
}

sampler_settings default_settings() {
  double slots[n_settings];
  for (int i = 0; i < n_settings; ++i) {
    slots[i] = settings_table[i].default_value;
  }
  return settings_from_slots(slots);
}

sampler_settings settings_from_slots(const double* slots) {
  return {slots[0], slots[1], slots[2], slots[3], slots[4],
          slots[5], slots[6], slots[7], slots[8], slots[9]};
}

}  // namespace svmh
