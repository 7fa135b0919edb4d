#ifndef SVMH_COMPARISON_TEXT_H
#define SVMH_COMPARISON_TEXT_H

// The comparison of rolling forecasts as people read it: an aligned table,
// numbers rounded, what svmh --compare prints and Octave's and Python's
// comparisons show (the CSV, comparison_table_csv, keeps every digit).

#include <string>
#include <vector>

#include <svmh/score_comparison.h>

namespace svmh {

// A header and a line a row (compare_models' order), columns separated by
// two spaces or more, the model's name on the left (its control characters
// escaped), the numbers on the right: scored, log_score (the sum of the log
// scores, 2 decimals), crps (the mean CRPS, 4 significant digits),
// coverage (3 decimals), and against the first model diff and se (2
// decimals), dm (2 decimals) and p (3 decimals; below
// 0.001, 2 significant digits), blank for the
// first model; nan for a NaN. Then a legend of the columns, wrapped. `names`
// one a model. Throws only std::bad_alloc and std::out_of_range for a row
// whose model has no name.
[[nodiscard]] std::string comparison_table_text(const std::vector<comparison_row>& rows,
                                                const std::vector<std::string>& names);

// The table of compare_models(models, names); throws as it does.
[[nodiscard]] std::string comparison_table_text(const std::vector<roll_scores>& models,
                                                const std::vector<std::string>& names);

}  // namespace svmh

#endif
