// The settings table against the places that cannot be made from it: the
// Octave function svmh_settings.m and the README; and against the input
// check, which must demand what the table says.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/input_check.h>
#include <svmh/number_text.h>
#include <svmh/settings_table.h>

using namespace svmh;

namespace {

std::string contents_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string default_text(double v) {
  return number_text(v);
}

}  // namespace

TEST(SettingsTable, OctaveSettingsFunctionHasTheTablesNamesDefaultsAndMeanings) {
  const std::string m = contents_of(SVMH_OCTAVE_SETTINGS);
  ASSERT_FALSE(m.empty());
  std::string names = "names = {";
  std::string defaults = "s = [";
  for (int i = 0; i < n_settings; ++i) {
    names += std::string(i > 0 ? ", " : "") + "'" + settings_table[i].name + "'";
    defaults += std::string(i > 0 ? " " : "") + default_text(settings_table[i].default_value);
  }
  const std::string flat = std::regex_replace(m, std::regex(", \\.\\.\\.\\n\\s+"), ", ");
  EXPECT_NE(flat.find(names + "};"), std::string::npos) << "svmh_settings.m: " << names;
  EXPECT_NE(m.find(defaults + "];"), std::string::npos) << "svmh_settings.m: " << defaults;
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& spec = settings_table[i];
    // "%   name   slot   default   meaning" in its help.
    const std::regex line(
        "%\\s+" + std::string(spec.name) + "\\s+" + std::to_string(i + 1) + "\\s+" +
        std::regex_replace(default_text(spec.default_value), std::regex("\\."), "\\.") + "\\s+" +
        std::regex_replace(spec.meaning, std::regex("[()+.^]"), "\\$&"));
    EXPECT_TRUE(std::regex_search(m, line)) << "help svmh_settings lacks the line of " << spec.name;
  }
}

TEST(SettingsTable, ReadmeListsTheSettingsInSlotOrder) {
  const std::string readme = contents_of(SVMH_README);
  std::string list;
  for (int i = 0; i < n_settings; ++i) {
    list += std::string(i > 0 ? ", " : "") + "`" + settings_table[i].name + "`";
  }
  const std::string flat = std::regex_replace(readme, std::regex("\\s*\\n\\s*"), " ");
  EXPECT_NE(flat.find("(slots 1 to 10): " + list + "."), std::string::npos) << list;
}

TEST(SettingsTable, TheInputCheckDemandsWhatTheTableSays) {
  const arma::vec y(20, arma::fill::value(-1.0));
  const run_controls controls = {100, 10, 1, 1};
  for (int i = 0; i < n_settings; ++i) {
    double slots[n_settings];
    for (int j = 0; j < n_settings; ++j) {
      slots[j] = settings_table[j].default_value;
    }
    auto refused = [&](double v) {
      slots[i] = v;
      return check_run_inputs(y, settings_from_slots(slots), controls).has_value();
    };
    const char* name = settings_table[i].name;
    EXPECT_FALSE(refused(settings_table[i].default_value)) << name;
    EXPECT_TRUE(refused(std::numeric_limits<double>::infinity())) << name;
    switch (settings_table[i].demand) {
      case setting_demand::positive:
        EXPECT_TRUE(refused(0)) << name;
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
      case setting_demand::any:
        EXPECT_FALSE(refused(-1e300)) << name;
        break;
    }
  }
}
