#ifndef SVMH_HELP_TEXTS_H
#define SVMH_HELP_TEXTS_H

// The help texts made from the library's tables (the fit's options, the
// settings, the models' priors, the shared constants, the errors), and the
// rewrite of the blocks of a file that hold them: no help states a name, a
// default or a limit by hand, and a check finds a text left behind.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace svmh {

struct help_block {
  const char* name;
  std::string text;  // whole lines, each ending in a newline
  // A headed block (a host's or a docstring's help, where a marker would
  // show) starts at the line equal to its text's first line, a fixed head,
  // and runs on while the lines start with `rows` (a line that is "%" alone
  // or empty ends it). Any other lies between the lines
  // "<!-- help: NAME -->" and "<!-- end help -->".
  const char* rows = nullptr;
};

// A number as help shows it: a whole one in full (100000, not 1e+05), any
// other to 15 digits (2 * 0.95 - 1 shows as 0.9). Throws only std::bad_alloc.
[[nodiscard]] std::string help_number(double v);

// `text` after `line` (a row's first columns), its words wrapped into lines
// of at most `width` characters, each after the first starting with
// `indent`; a short parenthesised group (exp(y_t - h_t)) is kept whole.
// Throws only std::bad_alloc.
[[nodiscard]] std::string wrapped_row(std::string line, std::string_view text,
                                      const std::string& indent, std::size_t width);

// Every block: "settings-octave" (help svmh_settings' table),
// "settings-slots-octave" (help svmh's list of the slots), "fit-octave" and
// "priors-octave" (help svmh_fit's options and a model's priors),
// "fit-python" and "priors-python" (svmh.fit's docstring), "settings-list"
// (the slots in order, a sentence) and "reference" (the tables of every
// option, setting, prior, constant and error). Throws only std::bad_alloc.
[[nodiscard]] std::vector<help_block> help_blocks();

// `text` with each block it holds made current from `blocks`; the names of
// the blocks found are added to `found` when given. Throws
// std::invalid_argument for a marker of no block, a marked block without
// its end, or a block marked within another.
[[nodiscard]] std::string with_current_help(const std::string& text,
                                            const std::vector<help_block>& blocks,
                                            std::vector<std::string>* found = nullptr);

}  // namespace svmh

#endif
