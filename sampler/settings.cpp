/*
 * Converts between a flat array of slots and a settings struct by walking settings_table, whose
 * entries hold a name, a default and a pointer to member. Defaults take the same route as supplied
 * values: they fill an array that settings_from_slots copies into the members.
 */
#include <svmh/error_ids.h>
#include <svmh/run_error.h>
#include <svmh/sampler.h>
#include <svmh/settings_table.h>

#include <string>

namespace svmh {

namespace {

void check_slot_index(int i) {
  // Guards the table lookups of both accessors, which index it directly.
  if (i < 0 || i >= n_settings) {
    throw run_error(ids::index_error, "settings slot " + std::to_string(i) +
                                           " is out of range: the slots are 0 to " +
                                           std::to_string(n_settings - 1));
  }
}

}  // namespace

double setting_slot(const sampler_settings& s, int i) {
  check_slot_index(i);
  return s.*settings_table[i].member;
}

const char* setting_name(int i) {
  check_slot_index(i);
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
      // Leaves the switch for the shared "finite" text below.
      break;
  }
  return "finite";
}

sampler_settings default_settings() {
  double slots[n_settings];
  for (int i = 0; i < n_settings; ++i) {
    slots[i] = settings_table[i].default_value;
  }
  return settings_from_slots(slots, n_settings);
}

sampler_settings settings_from_slots(const double* slots, std::size_t n) {
  // Only too few values are refused; any beyond n_settings are ignored. Ranges are not checked
  // here.
  if (n < static_cast<std::size_t>(n_settings)) {
    throw run_error(ids::bad_settings, "the settings hold " + std::to_string(n) +
                                            " values, but a run needs " +
                                            std::to_string(n_settings));
  }
  sampler_settings s;
  for (int i = 0; i < n_settings; ++i) {
    s.*settings_table[i].member = slots[i];
  }
  return s;
}

}  // namespace svmh
