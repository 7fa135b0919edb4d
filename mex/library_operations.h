/*
 * Binds each operation's name to the function that runs it and to its greatest number of outputs,
 * so that the module's entry point dispatches through one table. A call searches
 * library_operations for the text in prhs[0], refuses more outputs than the entry gives, then runs
 * the function with its arguments unshifted: an operation's own first argument is prhs[1], and
 * nrhs counts the name. The same table supplies the names quoted when the name is absent or
 * unknown. A function declared here can be called from the host only once it has an entry in the
 * table.
 */
#ifndef SVMH_MEX_LIBRARY_OPERATIONS_H
#define SVMH_MEX_LIBRARY_OPERATIONS_H

// The operations of svmh_library, one a name. Each takes the call's arguments
// (prhs[0] is its name), writes its outputs to plhs, and throws
// operation_error (library_arrays.h) to refuse or fail.

#include "mex.h"

namespace svmh {

using library_operation_function = void (*)(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]);

// Holds only pointers and an int, so the whole table can be constexpr. The entries are filled by
// position, so the order of these fields must match the order in their braces.
struct library_operation {
  // Compared exactly, case included, and the first match wins: a second entry under the same name
  // would never be reached.
  const char* name;
  // An error must leave it as a C++ exception: run_call catches it and lets the host raise it only
  // after the call's objects are destroyed, which a direct jump into the host's error would skip.
  library_operation_function run;
  // A call asking for more is refused before run. One asking for none still has room for plhs[0],
  // as the host's interface promises, but plhs[1] and later exist only when nlhs reaches them, so
  // an operation tests nlhs > 1 before writing a second output.
  int outputs;  // how many it gives at most
};

// Files (library_files.cpp).
void write_file_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void names_a_folder_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// With 0 outputs in the table, its verdict can reach the caller only as an error or as a quiet
// return; the same holds for check_dates, check_setting and check_fit_count.
void files_apart_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void binary_header_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Texts (library_texts.cpp).
void frozen_points_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void frozen_points_warning_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void printable_text_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void check_dates_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void time_left_text_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Chains (library_diagnostics.cpp).
void ess_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void diagnostics_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Has up to four outputs, the most in the table, as compare_rolls has.
void summary_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void summary_times_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Settings (library_settings.cpp).
void check_setting_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void settings_by_name_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void check_fit_count_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void mu_init_from_series_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void chain_seeds_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Numbers (library_numbers.cpp).
void quantiles_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// nrhs is 3 or 4 with the name counted, and missing_days must be a logical scalar: a numeric 1 is
// refused.
void returns_from_prices_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// An empty offset leaves the default in log_square_options, while demean has no default and must
// be a logical scalar.
void log_squares_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// The path draws hold a column for each t, so the dates are read against the number of columns.
// The csv text is built only when a second output is asked for.
void volatility_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void residuals_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Needs exactly three parameter columns and one last h for each row of them, since row i of both
// describes the same draw. k must be finite and above 0. Both outputs come from a single run of
// draw_forecasts, so h and returns belong together.
void forecast_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// The step field counts from 1 along vol_mean: three forecast steps give 1, 2, 3.
void forecast_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Takes nothing beyond its name, so nrhs must be exactly 1; default_settings and choice_names keep
// the same rule.
void shared_constants_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// The row follows the index order of settings_table, so callers must read the slots by position.
void default_settings_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void default_forecast_seed_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// The model on the returns (library_returns.cpp).
void returns_design_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void returns_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void returns_forecast_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void forecast_risk_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void regressor_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// The block kernel's chain on y given threads (library_chains.cpp).
void block_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void single_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Defined in library_numbers.cpp, unlike its neighbours here; the names come in choice_table's
// order.
void choice_names_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void path_threads_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// A fit, run or made ready (library_fit.cpp).
void fit_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Reads and checks its arguments through the same helper as fit, so both refuse the same data,
// dates and requests. It takes one argument fewer, having no progress to show.
void prepare_fit_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Rolling forecasts out of sample (library_rolling.cpp).
void roll_origins_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void roll_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void roll_origin_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void roll_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void roll_progress_text_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void read_roll_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void compare_rolls_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void cumulative_difference_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void pit_uniformity_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Every operation, by name.
inline constexpr library_operation library_operations[] = {
    {"write_file", write_file_operation, 0},
    {"check_setting", check_setting_operation, 0},
    {"settings_by_name", settings_by_name_operation, 1},
    {"check_fit_count", check_fit_count_operation, 0},
    {"mu_init_from_series", mu_init_from_series_operation, 1},
    {"chain_seeds", chain_seeds_operation, 1},
    {"names_a_folder", names_a_folder_operation, 1},
    {"files_apart", files_apart_operation, 0},
    {"binary_header", binary_header_operation, 1},
    {"frozen_points", frozen_points_operation, 1},
    {"frozen_points_warning", frozen_points_warning_operation, 1},
    {"printable_text", printable_text_operation, 1},
    {"check_dates", check_dates_operation, 0},
    {"time_left_text", time_left_text_operation, 1},
    {"ess", ess_operation, 1},
    {"diagnostics", diagnostics_operation, 3},
    {"summary", summary_operation, 4},
    {"summary_times", summary_times_operation, 1},
    {"quantiles", quantiles_operation, 1},
    {"returns_from_prices", returns_from_prices_operation, 1},
    {"log_squares", log_squares_operation, 1},
    {"volatility_table", volatility_table_operation, 2},
    {"residuals", residuals_operation, 1},
    {"forecast", forecast_operation, 2},
    {"forecast_table", forecast_table_operation, 2},
    {"shared_constants", shared_constants_operation, 1},
    {"default_settings", default_settings_operation, 1},
    {"choice_names", choice_names_operation, 1},
    {"default_forecast_seed", default_forecast_seed_operation, 1},
    {"returns_design", returns_design_operation, 1},
    {"returns_chain", returns_chain_operation, 2},
    {"returns_forecast", returns_forecast_operation, 3},
    {"forecast_risk", forecast_risk_operation, 1},
    {"regressor_table", regressor_table_operation, 1},
    {"block_chain", block_chain_operation, 2},
    {"single_chain", single_chain_operation, 2},
    {"path_threads", path_threads_operation, 1},
    {"fit", fit_operation, 1},
    {"prepare_fit", prepare_fit_operation, 1},
    {"roll_origins", roll_origins_operation, 1},
    {"roll", roll_operation, 2},
    {"roll_origin", roll_origin_operation, 1},
    {"roll_table", roll_table_operation, 1},
    {"roll_progress_text", roll_progress_text_operation, 1},
    {"read_roll_table", read_roll_table_operation, 1},
    {"compare_rolls", compare_rolls_operation, 4},
    {"cumulative_difference", cumulative_difference_operation, 1},
    {"pit_uniformity", pit_uniformity_operation, 1},
};

}  // namespace svmh

#endif
