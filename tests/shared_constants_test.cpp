// The shared constants against what cannot be made from them: the tool's
// defaults, --help and the manual's statements of the run lengths in prose.
// (The option lists of help svmh_fit and svmh.fit's docstring are made from
// the tables: help_texts_test.)

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/number_text.h>
#include <svmh/shared_constants.h>
#include "file_support.h"
#include "options.h"
#include "test_support.h"

using namespace svmh;

namespace {

// Comment marks and line breaks gone, runs of space as one.
std::string flat(const std::string& text) {
  // The inner replacement runs first, turning a line break, the white space after it and one
  // optional % into a space; the outer one then closes the gaps this leaves. A sentence wrapped
  // over two comment lines thus reads as one line.
  return std::regex_replace(std::regex_replace(text, std::regex("\\n\\s*%?"), " "),
                            std::regex("[ \\t]+"), " ");
}

// A name the table lacks throws std::out_of_range, so a misspelled constant fails the test instead
// of putting a wrong number in a pattern.
std::string value(const char* name) {
  return number_text(shared_constant_value(name));
}

// The text is flattened before the search, so a pattern needs single spaces and no line breaks. It
// is a regex: brackets, stars and plus signs meant literally must be escaped.
void expect_states(const std::string& text, const std::string& pattern, const char* where) {
  EXPECT_TRUE(std::regex_search(flat(text), std::regex(pattern)))
      << where << " lacks /" << pattern << "/";
}

}  // namespace

TEST(SharedConstants, TheToolsDefaultsAreTheTables) {
  const char* argv[] = {"svmh", "y.txt"};
  const cli_options o = parse_options(2, argv);
  EXPECT_EQ(o.fit.controls.n_iter, shared_constant_value("n_iter"));
  EXPECT_EQ(o.fit.controls.n_burn, shared_constant_value("n_burn"));
  EXPECT_EQ(o.fit.controls.n_thin, shared_constant_value("n_thin"));
  EXPECT_EQ(o.fit.controls.seed, shared_constant_value("seed"));
  EXPECT_EQ(o.fit.chains, shared_constant_value("chains"));
  EXPECT_EQ(o.fit.scale, shared_constant_value("price_scale"));
  EXPECT_FALSE(o.fit.forecast_seed);  // the forecast's default stream, from ~seed
  // The public record of run controls starts at the same run.
  const run_controls record{};
  const run_controls table = default_run_controls();
  EXPECT_EQ(record.n_iter, table.n_iter);
  EXPECT_EQ(record.n_burn, table.n_burn);
  EXPECT_EQ(record.n_thin, table.n_thin);
  EXPECT_EQ(record.seed, table.seed);
  EXPECT_THROW((void)shared_constant_value("n_iterations"), std::out_of_range);
}

TEST(SharedConstants, TheDefaultForecastSeedIsTheComplementOfTheRunsSeed) {
  const int32_t most = std::numeric_limits<int32_t>::max();
  const int32_t least = std::numeric_limits<int32_t>::min();
  // The complement of n is -n - 1, so 7 gives -8. The last two rows are the ends of the range,
  // where negating the least value first would overflow int32_t. No seed is its own complement, so
  // the forecast's default seed always differs from the run's.
  const struct {
    int32_t run, forecast;
  } cases[] = {{1, -2}, {0, -1}, {-1, 0}, {7, -8}, {most, least}, {least, most}};
  for (const auto& c : cases) {
    EXPECT_EQ(default_forecast_seed(c.run), c.forecast) << c.run;
  }
}

TEST(SharedConstants, TheToolsHelpAndTheManualStateTheTablesDefaults) {
  const std::string help = usage_text();
  expect_states(help, "--iter N [^\\[]*\\[" + value("n_iter") + "\\]", "--help");
  expect_states(help, "--burn N [^\\[]*\\[" + value("n_burn") + "\\]", "--help");
  expect_states(help, "--thin N [^\\[]*\\[" + value("n_thin") + "\\]", "--help");
  expect_states(help, "--seed N [^\\[]*\\[" + value("seed") + "\\]", "--help");
  expect_states(help, "--chains N [^\\[]*\\[" + value("chains") + "\\]", "--help");
  expect_states(help, "--price-scale X [^\\[]*\\[" + value("price_scale") + "\\]", "--help");
  expect_states(help, "R-hat above " + value("rhat_warning"), "--help");
  expect_states(help, "--threads N the most threads the fit uses, 1 to " + value("max_threads"),
                "--help");
  expect_states(help, "c = " + value("log_square_offset") + "\\*mean", "--help");

  // Every statement of the run lengths in the manual (README.md and
  // docs/*.md), and there is one.
  std::vector<std::filesystem::path> pages{std::filesystem::path(SVMH_SOURCE_ROOT) / "README.md"};
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(SVMH_SOURCE_ROOT) / "docs")) {
    if (entry.path().extension() == ".md") {
      pages.push_back(entry.path());
    }
  }
  const std::regex lengths("(\\d+) iterations, (\\d+) burn-in, thinning (\\d+)");
  int statements = 0;
  for (const auto& page : pages) {
    const std::string text = flat(contents_of(page.string()));
    for (auto m = std::sregex_iterator(text.begin(), text.end(), lengths);
         m != std::sregex_iterator(); ++m, ++statements) {
      EXPECT_EQ((*m)[1].str() + " " + (*m)[2].str() + " " + (*m)[3].str(),
                value("n_iter") + " " + value("n_burn") + " " + value("n_thin"))
          << page.filename() << ": " << m->str();
    }
  }
  EXPECT_GE(statements, 1) << "the manual states no run lengths";
}
