// The settings table against the record it describes and the input check,
// which must demand what the table says. (The help of the settings is made
// from the table: help_texts_test.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <svmh/input_check.h>
#include <svmh/number_text.h>
#include <svmh/run_error.h>
#include <svmh/settings_table.h>
#include "test_support.h"

using namespace svmh;

// A record made without values holds the table's defaults, which are the
// documented ones for daily returns in percent.
TEST(SettingsTable, RecordsInitialValuesAreTheTablesDefaults) {
  const sampler_settings record;
  const sampler_settings table = default_settings();
  // Written out by hand in slot order, so a changed default in the table fails here until this
  // list is changed with it.
  const double documented[n_settings] = {1.0, 20.0, 1.5, 0.0, 100.0, 2.5, 0.025, 0.95, 0.0, 0.05};
  for (int i = 0; i < n_settings; ++i) {
    // Bits are compared because == takes 0.0 and -0.0 as equal, and two of the defaults are zero.
    EXPECT_EQ(bits_of(setting_slot(record, i)), bits_of(setting_slot(table, i))) << i;
    EXPECT_EQ(bits_of(settings_table[i].default_value), bits_of(documented[i])) << i;
  }
  // The loop reads both records through setting_slot, so a slot mapped to the wrong member would
  // agree with itself; these three go by field name instead.
  EXPECT_EQ(record.k, 1.0);
  EXPECT_EQ(record.phi01_init, 0.95);
  EXPECT_EQ(record.sigma2_init, 0.05);
}

// Slot i is the member the record's comments and every host's help give it;
// written by field name here, so that a table whose order or members slip
// fails.
TEST(SettingsTable, SlotsAreTheRecordsMembersInOrder) {
  double slots[n_settings + 1];
  // Each slot gets its own number, so two swapped members cannot pass: phi01_init, in slot 7
  // counted from 0, must come back as 8.
  for (int i = 0; i <= n_settings; ++i) {
    slots[i] = i + 1;
  }
  const sampler_settings s = settings_from_slots(slots, n_settings + 1);  // the 11th is not read
  const double members[n_settings] = {s.k,       s.phi_a,        s.phi_b,       s.mu_mean,
                                      s.mu_var,  s.sigma2_shape, s.sigma2_rate, s.phi01_init,
                                      s.mu_init, s.sigma2_init};
  const char* names[n_settings] = {"k",       "phi_a",        "phi_b",       "mu_mean",
                                   "mu_var",  "sigma2_shape", "sigma2_rate", "phi01_init",
                                   "mu_init", "sigma2_init"};
  for (int i = 0; i < n_settings; ++i) {
    EXPECT_EQ(members[i], i + 1) << names[i];
    EXPECT_EQ(setting_slot(s, i), i + 1) << names[i];
    EXPECT_STREQ(setting_name(i), names[i]);
    EXPECT_STREQ(settings_table[i].name, names[i]);
  }
}

TEST(SettingsTable, SlotsOutsideTheTableAreRefused) {
  // Nine values are one short of a run's ten, the nearest count that must be refused.
  const double nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (std::size_t n : {std::size_t{0}, std::size_t{9}}) {
    EXPECT_EQ(
        run_error_of([&] { static_cast<void>(settings_from_slots(nine, n)); }),
        "svmh:badSettings: the settings hold " + std::to_string(n) + " values, but a run needs 10")
        << n;
  }
  // Nothing is read from a null pointer that is refused.
  EXPECT_EQ(run_error_of([] { static_cast<void>(settings_from_slots(nullptr, 0)); }),
            "svmh:badSettings: the settings hold 0 values, but a run needs 10");
  // The nearest indices outside either end; both the value and the name lookup must refuse them
  // with the same words.
  for (int i : {-1, n_settings}) {
    const std::string want = "svmh:indexError: settings slot " + std::to_string(i) +
                             " is out of range: the slots are 0 to 9";
    EXPECT_EQ(run_error_of([&] { static_cast<void>(setting_slot(sampler_settings{}, i)); }), want);
    EXPECT_EQ(run_error_of([&] { static_cast<void>(setting_name(i)); }), want);
  }
}

TEST(SettingsTable, TheInputCheckDemandsWhatTheTableSays) {
  // Twenty observations put the bound -T/2 at -10, which the above_minus_half_T case below tests;
  // another length here means other numbers there.
  const arma::vec y(20, arma::fill::value(-1.0));
  const run_controls controls = {100, 10, 1, 1};
  for (int i = 0; i < n_settings; ++i) {
    // Filled afresh for each setting, so that only slot i ever differs from the defaults.
    double slots[n_settings];
    for (int j = 0; j < n_settings; ++j) {
      slots[j] = settings_table[j].default_value;
    }
    // Each call overwrites slot i alone and replaces the value of the call before, so the order of
    // the checks does not matter.
    auto refused = [&](double v) {
      slots[i] = v;
      return check_run_inputs(y, settings_from_slots(slots, n_settings), controls).has_value();
    };
    const char* name = settings_table[i].name;
    // The baseline: with all defaults the series and controls pass, so a refusal below is due to
    // slot i.
    EXPECT_FALSE(refused(settings_table[i].default_value)) << name;
    EXPECT_TRUE(refused(std::numeric_limits<double>::infinity())) << name;
    switch (settings_table[i].demand) {
      case setting_demand::positive:
        EXPECT_TRUE(refused(0)) << name;
        // A value barely above zero shows that the bound is zero itself, not some small practical
        // minimum.
        EXPECT_FALSE(refused(1e-300)) << name;
        break;
      case setting_demand::above_minus_half_T:
        EXPECT_TRUE(refused(-10)) << name;
        EXPECT_FALSE(refused(-9.5)) << name;
        break;
      case setting_demand::non_negative:
        EXPECT_TRUE(refused(-1e-300)) << name;
        EXPECT_FALSE(refused(0)) << name;
        break;
      case setting_demand::open_unit:
        EXPECT_TRUE(refused(0)) << name;
        EXPECT_TRUE(refused(1)) << name;
        EXPECT_FALSE(refused(0.5)) << name;
        break;
      // No bound on finite values; infinity was already refused above, as for every demand.
      case setting_demand::any:
        EXPECT_FALSE(refused(-1e300)) << name;
        break;
    }
  }
}
