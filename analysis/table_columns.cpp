/*
 * Finds which columns of a table hold the series and its dates, from the column names alone.
 * choose_table_columns settles the dates first, by the name asked for or by a column called date
 * or time, because an unnamed series is whatever single column is then left. Anything ambiguous is
 * refused with a message that lists the columns instead of being guessed. Positions count from 0
 * in the code and from 1 in messages.
 */
#include <svmh/table_columns.h>

#include <stdexcept>

#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include "ascii_case.h"

namespace svmh {

namespace {

// Marked noreturn because find_column and series_column end in a call to it, with no value to
// return after it.
[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

using positions = std::vector<std::size_t>;

std::string list_of(const std::vector<std::string>& names, const positions& which) {
  std::string list;
  for (const std::size_t i : which) {
    list += (list.empty() ? "" : ", ") + shown_column_name(names[i]);
  }
  return list;
}

std::string all_columns(const std::vector<std::string>& names) {
  positions every(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    every[i] = i;
  }
  // A table without names shows "none" instead of an empty list in the message.
  return names.empty() ? "none" : list_of(names, every);
}

// "1, 2 and 4": columns counted from 1, as a reader of the file counts them.
std::string numbers_of(const positions& which) {
  std::string list;
  for (std::size_t k = 0; k < which.size(); ++k) {
    // For positions 0, 1 and 3 the separators are "", ", " and " and ". The test for k == 0 comes
    // first, so a single column gets no "and".
    list += (k == 0 ? "" : k + 1 == which.size() ? " and " : ", ") + std::to_string(which[k] + 1);
  }
  return list;
}

// The columns named `wanted`: exactly, or in any case.
positions named(const std::vector<std::string>& names, const std::string& wanted, bool any_case) {
  positions found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (any_case ? lower_case(names[i]) == lower_case(wanted) : names[i] == wanted) {
      found.push_back(i);
    }
  }
  return found;
}

// The position of the column `wanted` (given as `option`): its name exactly,
// else the one name equal in any case. A name that two columns share is
// refused, not taken from the first.
std::size_t find_column(const std::vector<std::string>& names, const std::string& wanted,
                        const std::string& option, const std::string& source,
                        const column_option_words& words) {
  // Exact matches win, so with columns Price and price, asking for price gives the second one.
  const positions exact = named(names, wanted, false);
  if (exact.size() == 1) {
    return exact[0];
  }
  if (exact.size() > 1) {
    refuse(source + " has " + std::to_string(exact.size()) + " columns named '" +
           printable_text(wanted) + "' (columns " + numbers_of(exact) + "), so " + option +
           " cannot tell them apart: " + words.rename);
  }
  // Reached only without an exact match: PRICE against Price and price matches both and is refused
  // below.
  const positions any_case = named(names, wanted, true);
  if (any_case.size() == 1) {
    return any_case[0];
  }
  if (any_case.size() > 1) {
    refuse(source + " has more than one column named '" + printable_text(wanted) +
           "' in some case (" + list_of(names, any_case) + "): give the name exactly");
  }
  refuse(source + " has no column '" + printable_text(wanted) +
         "' (its columns: " + all_columns(names) + ")");
}

// The series' column: as asked for, else the one left besides the dates and
// `not_series`.
std::size_t series_column(const std::vector<std::string>& names, std::optional<std::size_t> dates,
                          std::optional<std::size_t> not_series, const std::string& wanted,
                          const std::string& source, const column_option_words& words) {
  // A name asked for may turn out to be the date column; choose_table_columns refuses that
  // afterwards.
  if (!wanted.empty()) {
    return find_column(names, wanted, words.column, source, words);
  }
  positions left;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // An empty optional equals no position, so a table without dates, or without a column to leave
    // out, loses nothing here.
    if (i != dates && i != not_series) {
      left.push_back(i);
    }
  }
  // With columns date and price and the dates at 0, only position 1 is left and is taken. A
  // further column would leave two, and the caller must choose.
  if (left.size() == 1) {
    return left[0];
  }
  if (left.empty()) {
    refuse(source + " has no column for the series besides its dates (its columns: " +
           all_columns(names) + ")");
  }
  refuse(source + " has columns " + all_columns(names) + ": choose the series with " +
         words.column_usage);
}

}  // namespace

column_option_words tool_option_words() {
  // These texts are matched to column_option_words by position, so their order must follow that
  // type.
  return {"--column", "--column NAME", "--date-column", "--date-column NAME",
          "rename one in the header line"};
}

table_columns choose_table_columns(const std::vector<std::string>& names,
                                   const column_choice& choice, const std::string& source,
                                   const column_option_words& words,
                                   std::optional<std::size_t> not_series) {
  table_columns chosen;
  // A date column asked for must exist, or find_column throws; one merely looked for may be
  // absent, which leaves chosen.dates empty.
  chosen.dates =
      choice.date_column.empty()
          ? found_date_column(names, source, "choose the dates with " + words.date_column_usage)
          : find_column(names, choice.date_column, words.date_column, source, words);
  chosen.series = series_column(names, chosen.dates, not_series, choice.column, source, words);
  // Happens only when the series was asked for by name, since the automatic choice leaves the date
  // column out.
  if (chosen.series == chosen.dates) {
    refuse(source + ": the series' column " + shown_column_name(names[chosen.series]) +
           " is also the date column");
  }
  return chosen;
}

// The first column called date or time in any case wins. With time, Date and y the result is 0,
// and Date stays a candidate for the series.
std::optional<std::size_t> found_date_column(const std::vector<std::string>& names,
                                             const std::string& source, const std::string& advice) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = lower_case(names[i]);
    if (n != "date" && n != "time") {
      continue;
    }
    // Looks only for the same word, so date and Date clash, but date and time do not.
    const positions same = named(names, n, true);
    if (same.size() > 1) {
      refuse(source + " has " + std::to_string(same.size()) + " columns named " + n +
             " in some case (" + list_of(names, same) + ": columns " + numbers_of(same) +
             "): " + advice);
    }
    return i;
  }
  return std::nullopt;
}

// Writes a name as a CSV field would be written, so that a comma, a quote, outer space or an empty
// name stays visible in a comma-separated list. A name a"b is shown as "a""b".
std::string shown_column_name(const std::string& name) {
  const std::string text = printable_text(name);
  const bool plain = !text.empty() && text.find_first_of(",\"") == std::string::npos &&
                     without_outer_space(text) == text;
  if (plain) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  }
  return quoted + "\"";
}

}  // namespace svmh
