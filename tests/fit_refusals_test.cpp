// The tool's side of the refusals every front end makes alike: each case of
// fixtures/fit_refusals/cases.txt exits 2 with its identifier and the tool's
// message, the options spelt as the fit options' table spells them. Python
// (test_fit_refusals.py) and Octave (octave_fit_refusals.m) run the same cases.

#include <gtest/gtest.h>

#include <string>

#include <svmh/fit_options.h>
#include "fit_refusals_cases.h"
#include "tool_support.h"

using namespace svmh;

namespace {

std::string tool_args(const fit_refusal_case& c) {
  std::string args;
  bool iter = false, burn = false;
  for (const auto& [name, value] : c.options) {
    iter = iter || name == "iter";
    burn = burn || name == "burn";
    if (name == "input") {
      args += " --" + value;
    } else if (value == "true") {
      args += " " + option_text(name, option_style::tool);
    } else {
      args += " " + option_text(name, option_style::tool) + " " + value;
    }
  }
  return std::string(iter ? "" : " --iter 300") + (burn ? "" : " --burn 100") + args;
}

}  // namespace

TEST(FitRefusals, TheToolRefusesEachCaseWithItsIdentifierAndMessage) {
  const auto cases = read_fit_refusal_cases(SVMH_FIT_REFUSALS);
  ASSERT_GE(cases.size(), 10u);
  scratch_dir dir;
  // The first 60 values of the DAX's y: a fit would run on them.
  const std::string dax = contents_of(SVMH_DAX_SERIES);
  std::size_t end = 0;
  for (int line = 0; line < 60; ++line) {
    end = dax.find('\n', end) + 1;
  }
  const std::string series = dir.file("r.txt", dax.substr(0, end));
  for (const fit_refusal_case& c : cases) {
    ASSERT_FALSE(c.options.empty()) << "a case of cases.txt is not five lines";
    const std::string args = "--quiet" + tool_args(c) + " " + shell_quoted(series);
    const outcome o = run_svmh(dir, args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.err, "svmh: " + c.tool + "\n") << args;
    EXPECT_EQ(o.ids, std::vector<std::string>{c.id}) << args;
  }
}
