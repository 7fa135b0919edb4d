// The help made from the tables: the rewrite of marked and headed blocks, its
// refusals, and the blocks' text where a slip would mislead a user.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <svmh/help_texts.h>
#include <svmh/settings_table.h>

using namespace svmh;

namespace {

const std::vector<help_block> fixture = {{"one", "new 1\nnew 2\n"},
                                         {"head", "%   Head\n%   new row\n", "%   "}};

std::string block_text(const char* name) {
  for (const help_block& b : help_blocks()) {
    if (std::string(b.name) == name) {
      return b.text;
    }
  }
  return "";
}

}  // namespace

TEST(HelpTexts, BlocksAreRewrittenBetweenTheirMarksAndTheirHeadsEnd) {
  const struct {
    const char* text;
    const char* current;
  } cases[] = {
      // A marked block: the lines between the marks replaced, the marks kept.
      {"a\n<!-- help: one -->\nold\n<!-- end help -->\nb\n",
       "a\n<!-- help: one -->\nnew 1\nnew 2\n<!-- end help -->\nb\n"},
      // An empty one is filled.
      {"<!-- help: one -->\n<!-- end help -->",
       "<!-- help: one -->\nnew 1\nnew 2\n<!-- end help -->"},
      // A headed block runs to the first "%" alone, which stays.
      {"% f\n%   Head\n%   old row\n%   old row 2\n%\n% more\n",
       "% f\n%   Head\n%   new row\n%\n% more\n"},
      // ... or to an empty line, or to the end.
      {"%   Head\n%   old\n\nx\n", "%   Head\n%   new row\n\nx\n"},
      {"%   Head\n%   old", "%   Head\n%   new row\n"},
      // Text with no block is left as it is, its last line without a newline too.
      {"%   Head too\nplain", "%   Head too\nplain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_current_help(c.text, fixture), c.current) << c.text;
  }
}

TEST(HelpTexts, MarksOfNoBlockOrWithoutAnEndAreRefused) {
  for (const char* text : {"<!-- help: two -->\n<!-- end help -->\n", "<!-- help: one -->\nold\n",
                           "<!-- help: one -->\n<!-- help: one -->\n<!-- end help -->\n",
                           "<!-- help: head -->\n<!-- end help -->\n"}) {
    EXPECT_THROW((void)with_current_help(text, fixture), std::invalid_argument) << text;
  }
}

TEST(HelpTexts, TheSettingsHelpHasEverySlotInOrderWithItsDefault) {
  const std::string octave = block_text("settings-octave");
  EXPECT_EQ(octave.substr(0, octave.find('\n')), "%   Name           slot  default  meaning");
  // The columns line up under the head, and the alias phi_init stands before
  // phi01_init with phi's own start.
  EXPECT_NE(octave.find("\n%   k                1    1       chi-square degrees"),
            std::string::npos);
  EXPECT_NE(octave.find(
                "\n%   phi_init         8    0.9     starting phi, stored as (phi_init+1)/2 "
                "in\n%                                 slot 8\n%   phi01_init       8    0.95    "),
            std::string::npos);
  EXPECT_NE(octave.find("\n%   sigma2_init     10    0.05    starting sigma2\n"),
            std::string::npos);
  std::size_t at = 0;
  for (int i = 0; i < n_settings; ++i) {
    const std::size_t next = octave.find(std::string("%   ") + settings_table[i].name + " ", at);
    ASSERT_NE(next, std::string::npos) << settings_table[i].name;
    at = next;
  }
  std::string list = block_text("settings-list");
  std::replace(list.begin(), list.end(), '\n', ' ');
  EXPECT_EQ(list,
            "The settings are 10 numbers in slot order (slots 1 to 10): `k`, `phi_a`, "
            "`phi_b`, `mu_mean`, `mu_var`, `sigma2_shape`, `sigma2_rate`, `phi01_init`, "
            "`mu_init`, `sigma2_init`. ");
}

TEST(HelpTexts, TheReferenceStatesDefaultsLimitsAndIdentifiers) {
  const std::string ref = block_text("reference");
  for (const char* row : {
           "| `chains` | `--chains N` | 1 | 64 | chains, side by side in threads |",
           "| `kernel` | `--kernel single\\|block` | single; block for a model on the returns |  |",
           "| `sigma2_shape` | 6 | `--sigma2-shape` | 2.5 | > -T/2 | ",
           "| `nu_rate` | `--nu-rate` | ",
           "| `max_horizon` | 100000 | ",
           "| `svmh:badControl` | refusal | ",
           "| `svmh:nonFiniteDraws` | warning | ",
       }) {
    EXPECT_NE(ref.find(row), std::string::npos) << row;
  }
}

TEST(HelpTexts, HeadedBlocksReadBackWholeInLinesOfAtMost79) {
  for (const help_block& b : help_blocks()) {
    if (b.rows == nullptr) {
      continue;
    }
    // Every line after the head is a row, so a rewrite takes the whole block
    // and no more, and rewriting again changes nothing.
    std::size_t at = b.text.find('\n') + 1;
    while (at < b.text.size()) {
      const std::size_t end = b.text.find('\n', at);
      const std::string line = b.text.substr(at, end - at);
      EXPECT_EQ(line.rfind(b.rows, 0), 0u) << b.name << ": " << line;
      EXPECT_LE(line.size(), 79u) << b.name << ": " << line;
      at = end + 1;
    }
    const std::string file = "before\n" + b.text + "%\nafter\n";
    EXPECT_EQ(with_current_help(file, help_blocks()), file) << b.name;
  }
  // The options of a fit in each front end's spelling, with the shared most.
  EXPECT_NE(block_text("fit-octave")
                .find("\n%     'chains'   chains, side by side in threads [1, "
                      "at most 64]\n"),
            std::string::npos);
  EXPECT_NE(block_text("fit-python")
                .find("\n      chains    chains, side by side in threads [1, "
                      "at most 64]\n"),
            std::string::npos);
  EXPECT_NE(block_text("priors-python")
                .find("\n      nu_rate    rate of the exponential prior on "
                      "nu - 2 (> 0) [0.1]\n"),
            std::string::npos);
}
