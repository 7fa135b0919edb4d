/*
 * Turns scored forecast comparisons into plain terminal text: a score table with its legend, then
 * a section of risk backtests. Both tables are first built as rows of ready-made strings, header
 * first, and then go through aligned_lines, which measures the columns and pads them. The order of
 * the cells is therefore the one link between a header and its figures. A row carries its model as
 * an index into the names, and model 0 is the one the others are measured against.
 */
#include <svmh/comparison_text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <svmh/help_texts.h>
#include <svmh/message_text.h>

namespace svmh {

namespace {

constexpr std::size_t legend_width = 80;

// A number as the table shows it in printf's `form`; NaN as nan, whatever
// its sign.
std::string cell(const char* form, double v) {
  // printf may write a NaN with its sign bit set as -nan, so NaN never reaches the format.
  if (std::isnan(v)) {
    return "nan";
  }
  char text[64];
  std::snprintf(text, sizeof text, form, v);
  return text;
}

// A p-value to 3 decimals; one below 0.001 to 2 significant digits (1.2e-05),
// not 0.000.
std::string p_value_cell(double p) {
  // 0.0004 shows as 4.0e-04 and 0.001 as 0.001. NaN fails the comparison and takes the second
  // form, where cell still answers nan.
  return cell(p < 0.001 ? "%.1e" : "%.3f", p);
}

// The columns a text takes on a terminal: one a character of UTF-8, so that
// a name in another script stays aligned.
std::size_t shown_width(const std::string& text) {
  // Counts the bytes that do not continue a character, those not of the form 10xxxxxx: é is the
  // two bytes C3 A9 and counts once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string padded(const std::string& text, std::size_t width, bool left) {
  // The min keeps the unsigned subtraction from wrapping to a huge count when the text is wider
  // than the column; such a text is left as it is, not cut.
  const std::string pad(width - std::min(width, shown_width(text)), ' ');
  return left ? text + pad : pad + text;
}

using table_row = std::vector<std::string>;

// One row's ten cells, in the order of the header in comparison_table_text; the two have to change
// together. An index beyond the names throws from at().
table_row cells_of(const comparison_row& row, const std::vector<std::string>& names) {
  const model_step_summary& s = row.scores;
  table_row cells = {
      printable_text(names.at(row.model)), std::to_string(s.step),    std::to_string(s.scored),
      cell("%.2f", s.log_score_sum),       cell("%.4g", s.crps_mean), cell("%.3f", s.coverage)};
  const score_difference& d = row.against_first;
  // The first model has no difference from itself, but four blank cells keep its row as long as
  // the others.
  if (row.model == 0) {
    cells.insert(cells.end(), 4, "");
  } else {
    for (const std::string& c : {cell("%.2f", d.sum), cell("%.2f", d.sum_se),
                                 cell("%.2f", d.statistic), p_value_cell(d.p_value)}) {
      cells.push_back(c);
    }
  }
  return cells;
}

// Explains the columns by their header names, so a column renamed in comparison_table_text needs
// renaming here too.
const char* const legend =
    "scored: the days with a score; log_score: the sum of their log scores; crps: their mean "
    "CRPS; coverage: the share of them that the 5-95% band covered; against the first model, "
    "over the origins both scored: diff, the log scores' sum less the first's (> 0 favours the "
    "model), se its standard error, dm the Diebold-Mariano statistic and p its two-sided "
    "p-value.";

// The table's lines, columns two spaces apart, the first left-aligned.
std::string aligned_lines(const std::vector<table_row>& table) {
  // The first row sets the number of columns: the table must not be empty, and no later row may
  // have more cells than it.
  std::vector<std::size_t> width(table[0].size(), 0);
  for (const table_row& cells : table) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      width[c] = std::max(width[c], shown_width(cells[c]));
    }
  }
  std::string out;
  for (const table_row& cells : table) {
    std::string line = padded(cells[0], width[0], true);
    for (std::size_t c = 1; c < cells.size(); ++c) {
      line += "  " + padded(cells[c], width[c], false);
    }
    // On a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);  // the first model's blank differences
    out += line + "\n";
  }
  return out;
}

const char* const backtest_legend =
    "var and es are the forecasts' a-quantile and their mean below it, a loss negative; a hit is "
    "a day whose realised value fell at or below the var. days: the days with a forecast; "
    "rate: hits / days, a under the model; kupiec, ind and cc: the p-values of Kupiec's "
    "unconditional coverage (chi-square, 1 degree), Christoffersen's independence (1) and "
    "conditional coverage (2) likelihood-ratio tests; z2: the Acerbi-Szekely statistic of the "
    "expected shortfall, 0 under the model, below 0 when the risk is under-stated, and z2_p "
    "its one-sided p-value from the normal approximation with the variance of the forecasts' "
    "tails.";

// The backtests' section: a line a model, day ahead and level, and a line
// for each model whose roll has no risk columns.
std::string backtest_section(const std::vector<comparison_row>& rows,
                             const std::vector<std::string>& names) {
  std::vector<table_row> table = {
      {"model", "step", "level", "days", "hits", "rate", "kupiec", "ind", "cc", "z2", "z2_p"}};
  // One flag a model, not a row: a model with rows at several steps gets no note once one of them
  // has a backtest.
  std::vector<bool> has_risk(names.size(), false);
  for (const comparison_row& row : rows) {
    for (const risk_backtest& b : row.risk) {
      has_risk.at(row.model) = true;
      table.push_back({printable_text(names.at(row.model)), std::to_string(row.scores.step),
                       cell("%g", b.level), std::to_string(b.days), std::to_string(b.hits),
                       cell("%.4f", b.hit_rate), p_value_cell(b.kupiec_p),
                       p_value_cell(b.independence_p), p_value_cell(b.conditional_p),
                       cell("%.3f", b.z2), p_value_cell(b.z2_p)});
    }
  }
  std::string out = "\nValue at risk backtests\n";
  // The header is always there, so a size of 1 means that no row had a backtest; the table and its
  // legend are then both left out.
  if (table.size() > 1) {
    out += aligned_lines(table);
  }
  // Goes by the names, not the rows, so a model without a row is noted as well.
  for (std::size_t m = 0; m < names.size(); ++m) {
    if (!has_risk[m]) {
      out += wrapped_row("",
                         "model '" + printable_text(names[m]) +
                             "' has no risk columns in its roll: the backtests need rolls "
                             "with risk columns (a roll of a model of the returns writes "
                             "them)",
                         "", legend_width);
    }
  }
  if (table.size() > 1) {
    out += "\n" + wrapped_row("", backtest_legend, "", legend_width);
  }
  return out;
}

}  // namespace

std::string comparison_table_text(const std::vector<comparison_row>& rows,
                                  const std::vector<std::string>& names) {
  std::vector<table_row> table = {
      {"model", "step", "scored", "log_score", "crps", "coverage", "diff", "se", "dm", "p"}};
  for (const comparison_row& row : rows) {
    table.push_back(cells_of(row, names));
  }
  return aligned_lines(table) + "\n" + wrapped_row("", legend, "", legend_width) +
         backtest_section(rows, names);
}

// Compares the rolls first, then prints the rows; the names must be in the order of the models, as
// the rows refer to them by index.
std::string comparison_table_text(const std::vector<roll_scores>& models,
                                  const std::vector<std::string>& names) {
  return comparison_table_text(compare_models(models, names), names);
}

}  // namespace svmh
