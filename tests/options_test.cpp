// The tool's options: numbers with space around them, settings by list and
// by slot in any order, what is taken from the series, and what SERIES holds.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/number_text.h>
#include <svmh/refusal.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include <svmh/starting_values.h>
#include "options.h"

using namespace svmh;

namespace {

// The ten slots as --settings takes them.
std::string settings_list(const sampler_settings& s) {
  // The values are written in slot order with a comma before each one but the first, so the list
  // has no empty item at either end. number_text gives a form that reads back as the same double,
  // so a slot passed through --settings keeps its bits.
  std::string list;
  for (int i = 0; i < n_settings; ++i) {
    list += (i > 0 ? "," : "") + number_text(setting_slot(s, i));
  }
  return list;
}

// The four values put a blank, tab or newline before the number, after it, or both, and one is
// written with an exponent: "1e1\n" must give 10. The 10 passed to parse_options counts the
// program name and the series path too.
TEST(Options, SpaceAroundANumberIsTakenAlikeAtBothEnds) {
  const char* argv[] = {"svmh",   "--k",  " 2 ",      "--iter", "\t50 ",
                        "--burn", " 10 ", "--mu-var", "1e1\n",  "y.txt"};
  const cli_options o = parse_options(10, argv);
  EXPECT_EQ(o.fit.settings.k, 2);
  EXPECT_EQ(o.fit.controls.n_iter, 50);
  EXPECT_EQ(o.fit.settings.mu_var, 10);
}

// The series 4, 5, 6 centres on 5, so a mu_init nobody gave must come out as 5 -
// log_chi_square_mean(k), with k at 1 by default and 4 in the second row. The last two rows give
// mu_init, one through its own option and one through the list, and the series must leave it
// alone.
TEST(Options, OnlyWhatIsNotGivenIsTakenFromTheSeries) {
  const arma::vec y = {4.0, 5.0, 6.0};
  sampler_settings given = default_settings();
  given.mu_init = -2;
  // The list fills every slot, so its -2 counts as given although the other slots hold the
  // defaults. The string is named because the last row keeps only a pointer into it, which must
  // stay valid until the loop ends.
  const std::string defaults_with_mu_init = settings_list(given);
  struct row {
    std::vector<const char*> args;
    double mu_init;
  };
  const row rows[] = {
      {{"svmh", "y.txt"}, 5 - log_chi_square_mean(1)},
      {{"svmh", "--k", "4", "y.txt"}, 5 - log_chi_square_mean(4)},
      {{"svmh", "--mu-init", "0.5", "y.txt"}, 0.5},
      {{"svmh", "--settings", defaults_with_mu_init.c_str(), "y.txt"}, -2},
  };
  for (const row& r : rows) {
    const cli_options o = parse_options(static_cast<int>(r.args.size()), r.args.data());
    const prepared_fit f = prepare_fit(o.fit, y, {}, option_style::tool);
    // The comparison is exact, so the prepared start must be the same double as the row's
    // expression, not merely close to it.
    EXPECT_EQ(f.request.settings.mu_init, r.mu_init) << r.args[1];
  }
}

TEST(Options, HeldParametersAndTheLawOfSigma2ReachThePreparedRun) {
  const char* on_y[] = {"svmh",       "--fix",         "mu=0.5,phi=0.9,sigma=0.2",
                        "--sigma2-prior", "gamma",     "--sigma2-B",
                        "0.3",        "--h0-scale", "4", "y.txt"};
  const prepared_fit f = prepare_fit(parse_options(10, on_y).fit, {4.0, 5.0, 6.0}, {},
                                     option_style::tool);
  const sampler_settings& s = f.request.settings;
  EXPECT_EQ(s.held.mu, 0.5);
  EXPECT_EQ(s.held.phi, 0.9);
  EXPECT_EQ(s.held.sigma, 0.2);
  // Parameters that --fix does not name stay free.
  EXPECT_FALSE(s.held.nu || s.held.rho);
  EXPECT_EQ(s.sigma2_law, sigma2_prior::gamma);
  EXPECT_EQ(s.sigma2_B, 0.3);
  EXPECT_EQ(s.h0_scale, 4);
  // The chain starts at the held values, mu_init not from the series.
  EXPECT_EQ(s.mu_init, 0.5);
  // phi01_init lives on the (0, 1) scale of (phi + 1) / 2, so phi held at 0.9 starts at 1.9 / 2 =
  // 0.95.
  EXPECT_EQ(s.phi01_init, 0.95);
  // The start is the square of the held sigma. It is written as a product because 0.2 * 0.2 in
  // doubles differs in its last bits from the literal 0.04, and EXPECT_EQ would see that.
  EXPECT_EQ(s.sigma2_init, 0.2 * 0.2);

  const char* on_returns[] = {"svmh",  "--returns", "--tails",           "t",
                              "--leverage", "--fix", "nu=5,rho=-0.25", "r.txt"};
  const prepared_fit g =
      prepare_fit(parse_options(8, on_returns).fit, arma::linspace(-1, 1, 30), {},
                  option_style::tool);
  // The held nu and rho arrive as starting values in the design's model, while mu, phi and sigma
  // above arrive in the settings.
  EXPECT_EQ(g.design->model.nu_init, 5);
  EXPECT_EQ(g.design->model.rho_init, -0.25);
  EXPECT_EQ(g.request.settings.held.rho, -0.25);
  // Holding a parameter does not drop it from the names: nu and rho are held here and still follow
  // the three that are free.
  EXPECT_EQ(g.parameter_names, (std::vector<std::string>{"phi", "mu", "sigma", "nu", "rho"}));
}

TEST(Options, HeldParametersAreRefusedByNameWithTheLibrarysIdentifier) {
  // A row holds only the options under test; the loop puts the program name before them and the
  // series path after them. Both the identifier and the whole message are compared.
  struct row {
    std::vector<const char*> args;
    std::string id, message;
  };
  const row rows[] = {
      {{"--fix", "mu=0,mu=1"}, "svmh:badSetting", "--fix holds mu twice: give it once"},
      {{"--fix", "mu=0", "--fix", "mu=1"}, "svmh:badSetting", "--fix holds mu twice: give it once"},
      {{"--fix", "psi=1"},
       "svmh:unknownSetting",
       "--fix names 'psi', but holds mu, phi, sigma, nu and rho only"},
      {{"--fix", "phi=1"},
       "svmh:badSetting",
       "--fix holds phi at 1, but it must lie in (0, 1), where phi's prior lies"},
      {{"--fix", "sigma=0"}, "svmh:badSetting", "--fix holds sigma at 0, but it must be > 0"},
      {{"--fix", "mu=inf"}, "svmh:badSetting", "--fix holds mu at inf, but it must be finite"},
      {{"--fix", "mu"},
       "svmh:badSetting",
       "--fix has 'mu', but takes NAME=X items separated by commas, e.g. mu=0,phi=0.98"},
      {{"--fix", "mu=0,"},
       "svmh:badSetting",
       "--fix has '', but takes NAME=X items separated by commas, e.g. mu=0,phi=0.98"},
      {{"--fix", "nu=5"},
       "svmh:badModel",
       "--fix holds nu, which only a model on the returns with --tails t has"},
      {{"--returns", "--tails", "t", "--fix", "nu=2"},
       "svmh:badSetting",
       "--fix holds nu at 2, but it must be > 2"},
      {{"--returns", "--tails", "t", "--fix", "rho=0.2"},
       "svmh:badModel",
       "--fix holds rho, which only a model on the returns with --leverage has"},
      {{"--fix", "phi=0.9", "--phi01-init", "0.8"},
       "svmh:badSetting",
       "--phi01-init with --fix: a held parameter starts at its value; drop one"},
      {{"--sigma2-prior", "gamma", "--sigma2-rate", "0.1"},
       "svmh:badSetting",
       "--sigma2-rate belongs to the inverse-gamma law of sigma2, not to --sigma2-prior gamma: "
       "give --sigma2-B instead"},
  };
  for (const row& r : rows) {
    std::vector<const char*> args = {"svmh"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.push_back("y.txt");
    // Both start empty, so a row that is accepted without a throw fails the two comparisons below
    // instead of passing unnoticed.
    std::string id, message;
    try {
      // Parsing and preparing share one try block, so a row passes whichever of the two steps
      // refuses it. The prepared fit is dropped, since only the refusal matters here.
      const cli_options o = parse_options(static_cast<int>(args.size()), args.data());
      static_cast<void>(prepare_fit(o.fit, arma::linspace(-1, 1, 30), {}, option_style::tool));
    } catch (const std::invalid_argument& e) {
      id = refusal_id(e);
      message = e.what();
    }
    EXPECT_EQ(id, r.id) << r.args[1];
    EXPECT_EQ(message, r.message) << r.args[1];
  }
}

// What SERIES holds is said once, and --price-scale only with --prices, in
// whatever order the options come.
TEST(Options, WhatTheSeriesHoldsIsSaidOnceAndThePriceScaleNeedsPrices) {
  struct row {
    std::vector<const char*> args;
    std::string refusal;  // "" when accepted
  };
  const row rows[] = {
      {{"svmh", "--y", "s.csv"}, ""},
      {{"svmh", "--price-scale", "1", "--prices", "s.csv"}, ""},
      {{"svmh", "--price-scale=1", "s.csv"}, "--price-scale needs --prices"},
      {{"svmh", "--returns", "--price-scale", "100", "s.csv"}, "--price-scale needs --prices"},
      {{"svmh", "s.csv", "--y", "--returns"},
       "--y and --returns exclude each other: --y runs on SERIES as it is, --returns makes y "
       "from it"},
      {{"svmh", "--prices", "s.csv", "--y"},
       "--y and --prices exclude each other: --y runs on SERIES as it is, --prices makes y from "
       "it"},
  };
  for (const row& r : rows) {
    std::string refusal;
    try {
      const cli_options o = parse_options(static_cast<int>(r.args.size()), r.args.data());
      // Only the accepted rows get this far, and in them --y, if present, is the first argument,
      // so args[1] tells whether o.y must be set.
      EXPECT_EQ(o.y, std::string(r.args[1]) == "--y") << r.args[1];
      // The one accepted row with --prices also gives --price-scale 1, hence 1; without a given
      // scale the value is 100.
      EXPECT_EQ(o.fit.scale, o.prices ? 1.0 : 100.0) << r.args[1];
    } catch (const std::invalid_argument& e) {
      refusal = e.what();
    }
    // For an accepted row both sides are empty; for a refused one the full text must match.
    EXPECT_EQ(refusal, r.refusal) << r.args[1] << " " << r.args[2];
  }
}

// --k 3 stands before a list whose first slot is 2, and 3 must still win. The slots no option
// names keep the list's values: 10 in the second, -1 in the ninth and 0.2 in the tenth. The seed's
// -7 must be read as a value although it starts with a dash.
TEST(Options, OneSlotOptionsWinOverSettingsInAnyOrder) {
  const char* argv[] = {
      "svmh",       "--k",    "3",   "--settings", "2,10,2,0.5,50,3,0.1,0.9,-1,0.2",
      "--iter=500", "--burn", "100", "--seed",     "-7",
      "y.txt"};
  const cli_options o = parse_options(11, argv);
  EXPECT_EQ(o.fit.settings.k, 3.0);
  EXPECT_EQ(o.fit.settings.phi_a, 10.0);
  EXPECT_EQ(o.fit.settings.mu_init, -1.0);
  EXPECT_EQ(o.fit.settings.sigma2_init, 0.2);
  EXPECT_EQ(o.fit.controls.n_iter, 500);
  EXPECT_EQ(o.fit.controls.seed, -7);
  EXPECT_EQ(o.series_path, "y.txt");
}

// --threads is the most threads a run uses: a fit's chains share them among
// their path steps (at least one each), a roll's origins take them and leave
// each origin's chains one; a count out of 1..max_threads is refused.
TEST(Options, ThreadsAreSharedAmongAFitsChainsAndAreARollsOrigins) {
  // In refused rows path_threads is a filler: the throw comes before the thread counts are
  // compared. at_a_time has a default so that those rows can leave it out.
  struct row {
    std::vector<const char*> args;
    int32_t path_threads;  // controls.threads
    std::string refusal;   // "" when accepted
    int at_a_time = 0;     // chains run at a time
  };
  // Eight threads over 3 chains give 3 chains at a time with 8 / 3 = 2 threads each, and two
  // threads stay unused. Two threads over 4 chains give 2 chains at a time with one thread each.
  // Without --threads, 4 chains still run 4 at a time.
  const row rows[] = {
      {{"svmh", "y.txt"}, 1, "", 1},
      {{"svmh", "--chains", "4", "y.txt"}, 1, "", 4},
      {{"svmh", "--threads", "8", "y.txt"}, 8, "", 1},
      {{"svmh", "--threads=8", "--chains", "2", "y.txt"}, 4, "", 2},
      {{"svmh", "--chains", "3", "--threads", "8", "y.txt"}, 2, "", 3},
      {{"svmh", "--threads", "2", "--chains", "4", "y.txt"}, 1, "", 2},
      {{"svmh", "--kernel", "block", "--threads", "1024", "y.txt"}, 1024, "", 1},
      {{"svmh", "--threads", "8", "--roll-from", "50", "y.txt"}, 1, "", 1},
      {{"svmh", "--threads", "0", "y.txt"},
       0,
       "--threads is 0, but must be a whole number from 1 to 1024"},
      {{"svmh", "--threads", "1025", "y.txt"},
       0,
       "--threads is 1025, but must be a whole number from 1 to 1024"},
      {{"svmh", "--threads", "-3", "--roll-from", "50", "y.txt"},
       0,
       "--threads is -3, but must be a whole number from 1 to 1024"},
  };
  for (const row& r : rows) {
    std::string refusal;
    try {
      const cli_options o = parse_options(static_cast<int>(r.args.size()), r.args.data());
      const prepared_fit f = prepare_fit(o.fit, arma::linspace(-1, 1, 20), {}, option_style::tool);
      EXPECT_EQ(f.request.controls.threads, r.path_threads) << r.args[1] << " " << r.args[2];
      EXPECT_EQ(f.threads, r.at_a_time) << r.args[1] << " " << r.args[2];
    } catch (const std::invalid_argument& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, r.refusal) << r.args[1] << " " << r.args[2];
  }
  // The limit is the shared table's.
  EXPECT_EQ(shared_constant_value("max_threads"), 1024);
  // The prepared fit of a roll shows one thread, so the count meant for the origins is checked on
  // the parsed options, where it stays 6.
  const char* roll[] = {"svmh", "--threads", "6", "--roll-from", "50", "y.txt"};
  EXPECT_EQ(parse_options(6, roll).threads, 6);
}

// Every option the parser knows is in --help and is parsed, not taken for an
// unknown one; a flag given a value says it takes none, an empty value is
// refused, and a slip names the nearest option.
TEST(Options, EveryKnownOptionIsHelpedAndParsedAndASlipNamesTheNearest) {
  const std::string help = usage_text();
  // Returns the refusal's text, or an empty string when the arguments are accepted. An exception
  // other than invalid_argument is not caught and fails the test.
  const auto refusal_of = [](std::vector<const char*> args) -> std::string {
    try {
      static_cast<void>(parse_options(static_cast<int>(args.size()), args.data()));
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "";
  };
  for (const std::string& name : option_names()) {
    // The two spaces ask for the name where a help entry would start, so a mention after a single
    // space in running text does not count.
    EXPECT_NE(help.find("  " + name), std::string::npos) << name;
    // With "=1" a flag is refused for having a value, and other options may refuse 1 for reasons
    // of their own. Such refusals pass; only "unknown option" shows that the parser does not know
    // the name.
    const std::string with_value = name + "=1";
    const std::string refusal = refusal_of({"svmh", with_value.c_str(), "y.txt"});
    EXPECT_EQ(refusal.find("unknown option"), std::string::npos) << name << ": " << refusal;
  }
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"svmh", "--leverage=true", "y.txt"}, "--leverage takes no value, but was given 'true'"},
      {{"svmh", "--roll-from=", "y.txt"}, "--roll-from is given an empty value"},
      {{"svmh", "--roll-from", "", "y.txt"}, "--roll-from is given an empty value"},
      {{"svmh", "--itr", "5", "y.txt"}, "unknown option --itr (did you mean --iter?"},
      {{"svmh", "--quite", "y.txt"}, "unknown option --quite (did you mean --quiet?"},
      {{"svmh", "--chain", "4", "y.txt"}, "unknown option --chain (did you mean --chains?"},
      {{"svmh", "--chain=4", "y.txt"}, "unknown option --chain (did you mean --chains?"},
      {{"svmh", "--compare-ou", "c.csv", "a", "b"},
       "unknown option --compare-ou (did you mean --compare-out?"},
      {{"svmh", "--phi_a", "20", "y.txt"}, "unknown option --phi_a (did you mean --phi-a?"},
      {{"svmh", "--nu-rat", "1", "y.txt"}, "unknown option --nu-rat (did you mean --nu-rate?"},
      {{"svmh", "--return", "y.txt"}, "unknown option --return (did you mean --returns?"},
      // Too far from any option to name one.
      {{"svmh", "--prise", "y.txt"}, "unknown option --prise (see --help)"},
      {{"svmh", "--ret", "y.txt"}, "unknown option --ret (see --help)"},
      {{"svmh", "--bogus", "1", "y.txt"}, "unknown option --bogus (see --help)"},
      {{"svmh", "-x", "y.txt"}, "unknown option -x (see --help)"},
  };
  for (const auto& [args, words] : cases) {
    // Only the beginning of the refusal is compared, which is why the expected texts with a
    // suggestion stop at the question mark and leave the bracket open.
    EXPECT_EQ(refusal_of(args).substr(0, words.size()), words) << args[1];
  }
  // After a bare "--" an argument with a leading dash is the series path, whereas "-x" in the
  // cases above is refused as an unknown option.
  const char* after_the_end[] = {"svmh", "--quiet", "--", "-odd.csv"};
  EXPECT_EQ(parse_options(4, after_the_end).series_path, "-odd.csv");
}

}  // namespace
