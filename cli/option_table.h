#ifndef SVMH_CLI_OPTION_TABLE_H
#define SVMH_CLI_OPTION_TABLE_H

// The tool's options, once: each option's name, its value, what it sets and
// its help. The parser, --help and the list of names that a slip is set
// beside are made from this table, the settings' table and the priors'; an
// option of a fit takes its meaning, default and range from the library's
// fit options (fit_options.h).

#include <string>
#include <vector>

#include "options.h"

namespace svmh {

// The groups of --help, in its order; each has its heading (option_groups).
enum class option_group {
  input,           // what SERIES is and holds
  model,           // a model on the returns
  priors,          // the settings: priors and starting values
  returns_priors,  // those of a model on the returns (prior_table)
  choices,         // the law of sigma2 and the held parameters (choice_table)
  run,             // the run: lengths, chains, kernel, threads
  output,          // the files a fit writes, and its summary
  forecast,
  roll,     // rolling forecasts; these need --roll-from
  compare,  // --compare and --merge
  other,
};

struct option_group_heading {
  option_group group;
  const char* heading;  // a line of its own, ending in ':' (a man page's subsection)
};

struct tool_option {
  const char* name;   // --chains
  const char* value;  // its value as --help shows it ("N"); nullptr for a flag
  option_group group;
  // Sets what the option asks for from its value ("" for a flag), or
  // throws std::invalid_argument naming the option.
  void (*set)(cli_options& o, const std::string& name, const std::string& value);
  // The help: the library's words for an option of a fit (fit_name), then
  // these; or these alone.
  const char* fit_name;  // the fit option it sets, or nullptr
  const char* help;
};

// The tool's own options, each group's in --help's order; the settings' (settings_table)
// and the priors' (prior_table) one-value options besides them.
[[nodiscard]] const std::vector<tool_option>& tool_options();

// Every group with its heading, in --help's order.
[[nodiscard]] const std::vector<option_group_heading>& option_groups();

// The row of `name`, or nullptr. Throws nothing.
[[nodiscard]] const tool_option* tool_option_named(const std::string& name);

}  // namespace svmh

#endif
