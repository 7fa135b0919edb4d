/*
 * Builds help rows for Octave and Python and Markdown reference tables from the library's tables
 * of settings, fit options, priors, choices, constants and errors, then puts them into existing
 * text in place of the old rows. help_blocks renders the blocks afresh on a call;
 * with_current_help takes those blocks and a text and returns the text with the blocks it
 * recognises replaced. A block is recognised in one of two ways, decided by its rows member: null
 * means a pair of marks names it, otherwise its own first line is the heading to look for.
 * wrapped_row does the line breaking for both rows and prose. No state is kept between calls.
 */
#include <svmh/help_texts.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <svmh/error_ids.h>
#include <svmh/fit_options.h>
#include <svmh/model_spec.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>

namespace svmh {

namespace {

// The trailing space belongs to the mark: the block's name is read from the character right after
// it.
constexpr std::string_view begin_mark = "<!-- help: ";
constexpr std::string_view end_mark = "<!-- end help -->";

// Text already at or over the width comes back uncut, so a long entry pushes the rest of its row
// to the right. Callers that must keep a gap add a space before padding.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.append(width - text.size(), ' ');
  }
  return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A cell of a Markdown table: a bar would end it.
std::string cell(std::string_view text) {
  // The bar is escaped inside backquotes too, since a Markdown table splits its cells before it
  // reads code spans: a|b becomes a\|b.
  std::string out;
  for (const char c : text) {
    if (c == '|') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

// Help rows and prose are at most 79 characters wide.
constexpr std::size_t help_width = 79;

// The line passed in holds the row's left columns and must end with its own gap, because
// wrapped_row puts the first word straight after it.
std::string help_row(std::string line, std::string_view text, const std::string& indent) {
  return wrapped_row(std::move(line), text, indent, help_width);
}

std::string wrapped(std::string_view text) {
  return wrapped_row("", text, "", help_width);
}

// The table of help svmh_settings: a name, its slot, its default, its
// meaning; phi_init, the alias of phi01_init that takes phi itself, before it.
std::string settings_octave() {
  const std::string lead = "%   ";
  std::string out = lead + "Name           slot  default  meaning\n";
  // Continuation rows start under the meaning: 4 characters of lead, 14 of name, 4 of slot, 4
  // spaces and 8 of default make 34, and the leading % takes one of them, hence the - 1. A change
  // of a width in the row below must be made here as well.
  const std::string indent = "%" + std::string(lead.size() + 14 + 4 + 4 + 8 - 1, ' ');
  auto row = [&](const std::string& name, int slot, double value, const std::string& meaning) {
    // The space added before padding to 8 keeps a number of 8 or more characters apart from the
    // meaning.
    out += help_row(lead + padded(name, 14) + right_aligned(std::to_string(slot), 4) + "    " +
                        padded(help_number(value) + " ", 8),
                    meaning, indent);
  };
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& s = settings_table[i];
    if (std::string_view(s.name) == "phi01_init") {
      // Inverts the stored form (phi_init+1)/2, so a default of 0.99 in the slot shows as a
      // phi_init of 0.98. The alias shares the slot number of the row that follows it.
      row("phi_init", i + 1, 2 * s.default_value - 1,
          "starting phi, stored as (phi_init+1)/2 in slot " + std::to_string(i + 1));
    }
    if (s.from_series) {
      row(s.name, i + 1, s.default_value, std::string(s.meaning) + "; with a series y:");
      // Appended as a row of its own, past wrapped_row, so that the formula stays in one piece.
      out += indent + "mean(y) - E[log chi-square(k)]\n";
    } else {
      row(s.name, i + 1, s.default_value, s.meaning);
    }
  }
  return out;
}

std::string default_of(const fit_option& o) {
  // A named shared constant wins over the word, so the help shows the number held in the constants
  // table rather than a copy of it.
  return o.default_constant != nullptr ? help_number(shared_constant_value(o.default_constant))
                                       : std::string(o.default_word);
}

// help svmh's list of the slots of its settings vector.
std::string settings_slots_octave() {
  std::string out =
      "%     settings  double vector of ten values in this order (more are ignored):\n";
  const std::string lead = "%" + std::string(16, ' ');
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& s = settings_table[i];
    // The continuation indent of 18 after the lead is 2 for the slot, 2 spaces and 14 for the
    // name. No space is added to the name here, so one must stay under 14 characters to keep clear
    // of its meaning.
    out += help_row(lead + right_aligned(std::to_string(i + 1), 2) + "  " + padded(s.name, 14),
                    s.meaning, lead + std::string(18, ' '));
    if (s.from_series) {
      // This row is not wrapped: 17 characters of lead, 18 of indent and 44 of text come to
      // exactly 79, so a longer wording would pass the help width.
      out += lead + std::string(18, ' ') + "svmh_settings(y) sets it from the level of y\n";
    }
  }
  return out;
}

// Names the options that fit_options_list leaves out; fit_options_table does not ask and lists
// them too.
bool is_model_option(std::string_view name) {
  return name == "tails" || name == "leverage" || name == "mean" || name == "regressors";
}

// A fit option's help: its meaning, what follows, its default and its most.
std::string fit_option_text(const fit_option& o) {
  // Absence is told in two ways in the option table: detail is an empty string and must not be
  // null, while most and default_constant are null.
  std::string text = o.meaning;
  if (*o.detail) {
    text += ": " + std::string(o.detail);
  }
  text += " [" + default_of(o);
  if (o.most != nullptr) {
    text += ", at most " + help_number(shared_constant_value(o.most));
  }
  return text + "]";
}

// The run's options of a fit (not the model's nor the forecast's) as a
// host's or a docstring's list.
std::string fit_options_list(const std::string& head, const std::string& lead, std::size_t column,
                             option_style style) {
  std::string out = head + "\n";
  // Both forms are lead.size() + column wide; in an Octave comment the % fills the first place so
  // that continuation rows remain comments. With a lead of 6 and a column of 11, the meaning
  // starts after 17 characters.
  const std::string indent = lead[0] == '%' ? "%" + std::string(lead.size() + column - 1, ' ')
                                            : std::string(lead.size() + column, ' ');
  for (const fit_option& o : fit_options) {
    if (is_model_option(o.name) || std::string_view(o.name) == "horizon" ||
        std::string_view(o.name) == "predict_regressors") {
      continue;
    }
    // The space is added before padding, so an option text as long as the column still stands
    // apart from its meaning, though its first row then starts further right than the continuation
    // rows.
    out += help_row(lead + padded(option_text(o.name, style) + " ", column), fit_option_text(o),
                    indent);
  }
  return out;
}

std::string priors_list(const std::string& head, const std::string& lead, std::size_t column,
                        option_style style) {
  std::string out = head + "\n";
  const std::string indent = lead[0] == '%' ? "%" + std::string(lead.size() + column - 1, ' ')
                                            : std::string(lead.size() + column, ' ');
  for (const prior_spec& p : prior_table) {
    // Same layout as the fit options: the indent above must match the lead and column used here.
    out += help_row(lead + padded(option_text(p.name, style) + " ", column),
                    std::string(p.meaning) + " [" + help_number(p.default_value) + "]", indent);
  }
  return out;
}

std::string choices_list(const std::string& head, const std::string& lead, std::size_t column,
                         option_style style) {
  std::string out = head + "\n";
  const std::string indent = lead[0] == '%' ? "%" + std::string(lead.size() + column - 1, ' ')
                                            : std::string(lead.size() + column, ' ');
  for (const choice_spec& c : choice_table) {
    // The default is a word taken from the table as it is, not a number to format.
    out += help_row(lead + padded(option_text(c.name, style) + " ", column),
                    std::string(c.meaning) + " [" + c.default_word + "]", indent);
  }
  return out;
}

std::string settings_list() {
  std::string list;
  for (int i = 0; i < n_settings; ++i) {
    // The space after each comma is where wrapped may break the sentence, so a name in backquotes
    // is not split.
    list += std::string(i == 0 ? "" : ", ") + code(settings_table[i].name);
  }
  return wrapped("The settings are " + std::to_string(n_settings) +
                 " numbers in slot order (slots 1 to " + std::to_string(n_settings) + "): " + list +
                 ".");
}

std::string fit_options_table() {
  std::string out =
      "| `svmh_fit`, `svmh.fit` | tool | default | at most | meaning |\n"
      "|---|---|---|---|---|\n";
  for (const fit_option& o : fit_options) {
    // The horizon is given to the prediction calls and not to the fit, so its cell names them in
    // place of the bare option.
    const std::string name = std::string_view(o.name) == "horizon"
                                 ? "`horizon` (`svmh_predict`, `Fit.predict`)"
                                 : code(o.name);
    // Three flags stand for the one input option, so its cell is written out here; other options
    // join flag and value with a space, left out when the value is the empty string.
    const std::string tool = std::string_view(o.name) == "input"
                                 ? "`--returns`, `--prices`, `--y`"
                                 : code(std::string(o.tool) + (*o.value ? " " : "") + o.value);
    const std::string most = o.most != nullptr ? help_number(shared_constant_value(o.most)) : "";
    std::string meaning = o.meaning;
    if (*o.detail) {
      meaning += ": " + std::string(o.detail);
    }
    // A Markdown row must stay on one line, so the tables are not passed through wrapped, however
    // long the meaning.
    out += "| " + name + " | " + cell(tool) + " | " + cell(default_of(o)) + " | " + most + " | " +
           cell(meaning) + " |\n";
  }
  return out;
}

std::string settings_table_text() {
  std::string out =
      "| setting | slot | tool | default | must be | meaning |\n"
      "|---|---|---|---|---|---|\n";
  for (int i = 0; i < n_settings; ++i) {
    const setting_spec& s = settings_table[i];
    std::string meaning = s.meaning;
    if (s.from_series) {
      meaning += "; from the series unless given: mean(y) - E[log chi-square(k)]";
    }
    out += "| " + code(s.name) + " | " + std::to_string(i + 1) + " | " + code(s.option) + " | " +
           help_number(s.default_value) + " | " + demand_text(s.demand) + " | " + cell(meaning) +
           " |\n";
  }
  return out;
}

std::string priors_table() {
  std::string out =
      "| prior | tool | default | meaning |\n"
      "|---|---|---|---|\n";
  for (const prior_spec& p : prior_table) {
    out += "| " + code(p.name) + " | " + code(p.option) + " | " + help_number(p.default_value) +
           " | " + cell(p.meaning) + " |\n";
  }
  return out;
}

std::string choices_table() {
  std::string out =
      "| choice | tool | default | meaning |\n"
      "|---|---|---|---|\n";
  for (const choice_spec& c : choice_table) {
    // The flag and its value go through cell after code, since a value listing alternatives with
    // bars would otherwise split the row.
    out += "| " + code(c.name) + " | " + cell(code(std::string(c.option) + " " + c.value)) + " | " +
           cell(c.default_word) + " | " + cell(c.meaning) + " |\n";
  }
  return out;
}

std::string constants_table() {
  std::string out =
      "| constant | value | meaning |\n"
      "|---|---|---|\n";
  for (const shared_constant& c : shared_constants) {
    out += "| " + code(c.name) + " | " + help_number(c.value) + " | " + cell(c.meaning) + " |\n";
  }
  return out;
}

const char* kind_text(error_kind kind) {
  // There is no default label, so a compiler can warn when a new kind is added without a case; the
  // warning case leaves the switch to share the final return.
  switch (kind) {
    case error_kind::refusal:
      return "refusal";
    case error_kind::failure:
      return "failure";
    case error_kind::warning:
      break;
  }
  return "warning";
}

std::string errors_table() {
  std::string out =
      "| identifier | kind | meaning |\n"
      "|---|---|---|\n";
  for (const error_spec& e : error_table) {
    out += "| " + code(e.id) + " | " + kind_text(e.kind) + " | " + cell(e.meaning) + " |\n";
  }
  return out;
}

std::string reference() {
  // wrapped ends its text with a newline, so the "\n" joined after it makes the blank line that
  // Markdown needs between a paragraph and its table. Text joined without wrapped has to bring
  // both newlines itself.
  return "## The options of a fit\n\n" +
         wrapped(
             "`svmh_fit` (Octave) and `svmh.fit` (Python) name them alike; the tool's options "
             "are beside them. A roll (`--roll-from`, `svmh_roll`, `svmh.roll`) fits each "
             "origin with the same options.") +
         "\n" + fit_options_table() + "\n## The settings of the model on y\n\n" +
         wrapped(
             "By name in `svmh_settings`, `svmh_fit`, `svmh.settings` and `svmh.fit`; "
             "`phi_init` gives phi itself, stored as (phi_init+1)/2 in the slot of "
             "`phi01_init`.") +
         "\n" + settings_table_text() +
         "\n## The priors and starts of a model on the returns\n\n"
         "By name in `svmh_fit` and `svmh.fit`, as the tool's options.\n\n" +
         priors_table() + "\n## The law of sigma2 and held parameters\n\n" +
         wrapped(
             "Of every model, by name in `svmh_fit` (`'fix', 'mu=0,phi=0.98'` and "
             "`'sigma2_prior', 'gamma'` as texts) and `svmh.fit` (`fix={'mu': 0, 'phi': 0.98}`, "
             "`sigma2_prior='gamma'`), as the tool's options. A held parameter keeps its column "
             "of the draws, its value in every row.") +
         "\n" + choices_table() + "\n## Defaults and limits\n\n" +
         wrapped(
             "Shared by every front end: `svmh_library('shared_constants')`, "
             "`svmh.shared_constants()`.") +
         "\n" + constants_table() + "\n## Errors and warnings\n\n" +
         wrapped(
             "The tool prints a refusal or failure as `svmh: message [identifier]` (exit 2 for a "
             "refusal, 1 for a failure); Octave raises an error with the identifier; Python raises "
             "`svmh.InputError` or `svmh.RunError` with it as `.identifier`, and warns with a "
             "warning whose `.identifier` it is (`svmh.error_table()` lists them).") +
         "\n" + errors_table();
}

// Skips blocks that have rows, so naming a heading block in a mark throws as an unknown name does.
// The result refers into blocks, which must outlive it.
const help_block& block_named(std::string_view name, const std::vector<help_block>& blocks) {
  for (const help_block& b : blocks) {
    if (b.rows == nullptr && name == b.name) {
      return b;
    }
  }
  throw std::invalid_argument("no help block is named '" + std::string(name) + "'");
}

// The line must come without its line end and match the block's first line exactly. Rewording a
// heading in help_blocks therefore stops texts with the old heading from being recognised: their
// rows are left as they were and the name is missing from found.
const help_block* headed_by(std::string_view line, const std::vector<help_block>& blocks) {
  for (const help_block& b : blocks) {
    if (b.rows != nullptr && line == std::string_view(b.text).substr(0, b.text.find('\n'))) {
      return &b;
    }
  }
  return nullptr;
}

// Strips \r as well, so that marks, headings and rows are matched in text with Windows line ends.
std::string_view without_newline(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The pieces keep their line ends, so joining them gives back the text byte for byte: "a\nb"
// yields "a\n" and "b". They are views, valid while the text lives.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// Decides how far an old block reaches: an empty line, a bare % or a smaller indent ends it.
// Deeper indents still count as rows, so text indented at least as far as the block's rows must be
// set off by an empty or bare % line, or it is replaced with them.
bool is_row(std::string_view line, const char* rows) {
  line = without_newline(line);
  return !line.empty() && line != "%" && line.compare(0, std::strlen(rows), rows) == 0;
}

}  // namespace

// Whole numbers print without a point, 20000.0 as 20000. Others get 15 significant digits, few
// enough that a decimal such as 0.98 reads as it was typed instead of showing its binary rounding.
std::string help_number(double v) {
  if (v == static_cast<double>(static_cast<long long>(v)) && v > -1e15 && v < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string wrapped_row(std::string line, std::string_view text, const std::string& indent,
                        std::size_t width) {
  std::string out;
  // While this holds, a word is added with no space before it and no width test. A word too long
  // for the row is thus placed anyway and the loop moves on.
  bool empty = true;  // nothing of the text on the line yet
  std::size_t at = 0;
  while (at < text.size()) {
    // A word, or a short parenthesised group as one: exp(y_t - h_t) is not
    // split, a clause in brackets may be.
    std::size_t end = at;
    int depth = 0;
    while (end < text.size() && (depth > 0 || text[end] != ' ')) {
      depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
      ++end;
    }
    // A group over 20 characters, or a bracket that is never closed, falls back to its first
    // space: (phi_init+1)/2 would be kept whole, a long clause is broken like other prose.
    if (end - at > 20) {
      end = std::min(text.find(' ', at), text.size());
    }
    const std::string_view word = text.substr(at, end - at);
    // The 1 counts the space before the word: after 70 characters a word of 8 still fits in 79,
    // one of 9 starts the next row. Widths are counted in bytes.
    if (!empty && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = indent;
      empty = true;
    }
    line += (empty ? "" : " ") + std::string(word);
    empty = false;
    // Steps over the one space that ended the word.
    at = end + 1;
  }
  return out + line + "\n";
}

// For a block with a third value, that prefix must begin every row below the heading, and so has
// to agree with the lead given to its list; otherwise is_row stops early and old rows are left
// behind the new ones. The numbers passed are column widths for the option names, one more than
// the longest name that keeps the rows aligned.
std::vector<help_block> help_blocks() {
  return {
      {"settings-octave", settings_octave(), "%   "},
      {"settings-slots-octave", settings_slots_octave(), "%                "},
      {"fit-octave",
       fit_options_list(
           "%   The fit's options, as svmh and svmh.fit take them (the library's table):", "%     ",
           11, option_style::quoted),
       "%     "},
      {"priors-octave",
       priors_list("%   The priors and starts of a model on the returns (the library's table):",
                   "%     ", 13, option_style::quoted),
       "%     "},
      {"choices-octave",
       choices_list("%   The law of sigma2 and held parameters, of any model (the library's table):",
                    "%     ", 15, option_style::quoted),
       "%     "},
      {"fit-python",
       fit_options_list(
           "    The fit's options, as svmh and svmh_fit take them (the library's table):", "      ",
           10, option_style::keyword),
       "      "},
      {"priors-python",
       priors_list("    The priors and starts of a model on the returns (the library's table):",
                   "      ", 11, option_style::keyword),
       "      "},
      {"choices-python",
       choices_list("    The law of sigma2 and held parameters, of any model (the library's table):",
                    "      ", 15, option_style::keyword),
       "      "},
      {"settings-list", settings_list()},
      {"reference", reference()},
  };
}

// Lines outside a recognised block are copied with their own line ends; the blocks put in use
// "\n". Names are appended to found, which is not cleared first, once for each place replaced, so
// a caller can tell which blocks the text lacks. After a throw, found may already hold the earlier
// ones.
std::string with_current_help(const std::string& text, const std::vector<help_block>& blocks,
                              std::vector<std::string>* found) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::string out;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view line = without_newline(lines[i]);
    const std::size_t mark = line.find(begin_mark);
    if (mark != std::string_view::npos) {
      const std::size_t name_end = line.find(" -->", mark);
      // Without a closing --> the rest of the line is taken as the name, which then has to match a
      // block or block_named throws.
      const std::string_view name = line.substr(
          mark + begin_mark.size(),
          name_end == std::string_view::npos ? name_end : name_end - mark - begin_mark.size());
      const help_block& b = block_named(name, blocks);
      // The marks themselves are copied through, so the result can be brought up to date again
      // later.
      out += lines[i];
      out += b.text;
      // The search for the end starts on the line after the opening mark, and the old lines passed
      // on the way are dropped.
      for (++i;; ++i) {
        if (i == lines.size()) {
          throw std::invalid_argument("the help block '" + std::string(name) + "' has no end");
        }
        // Tested before the end mark: with a missing end, the search would otherwise run on to the
        // next block's end and drop the text between the two.
        if (lines[i].find(begin_mark) != std::string_view::npos) {
          throw std::invalid_argument("a help block begins within '" + std::string(name) + "'");
        }
        if (lines[i].find(end_mark) != std::string_view::npos) {
          break;
        }
      }
      out += lines[i++];
      if (found != nullptr) {
        found->push_back(b.name);
      }
    } else if (const help_block* b = headed_by(line, blocks)) {
      // The block's text includes its heading, so the old heading line is replaced along with the
      // rows that the loop below skips.
      out += b->text;
      for (++i; i < lines.size() && is_row(lines[i], b->rows); ++i) {
      }
      if (found != nullptr) {
        found->push_back(b->name);
      }
    } else {
      out += lines[i++];
    }
  }
  return out;
}

}  // namespace svmh
