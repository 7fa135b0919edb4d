/*
 * Defines the identifiers as named string constants and pairs each with its kind and a one-line
 * meaning in a table that can be read at compile time. Code that reports a problem can name a
 * constant, while code that lists or explains identifiers can walk the table. The rows point at
 * the same constants, so a string is spelled in one place. A new identifier needs both a constant
 * and a row, since nothing in the header ties the two together at compile time.
 */
#ifndef SVMH_SAMPLER_ERROR_IDS_H
#define SVMH_SAMPLER_ERROR_IDS_H

// Every identifier a refusal, a failed run or a warning carries, once, with
// what it means. The tool prints it after its message, Octave's errors and
// warnings carry it as their identifier, Python's exceptions and warnings as
// their `identifier`; the table in the docs is made from this one, and a
// test finds every identifier the sources name in it.

namespace svmh {

// What an identifier reports: an input refused before anything runs, a run
// or a call that failed, or a warning about draws that were made.
enum class error_kind { refusal, failure, warning };

// Holds pointers only and owns nothing; the table's rows point at constants and literals that live
// as long as the program.
struct error_spec {
  const char* id;
  error_kind kind;
  const char* meaning;  // one line
};

namespace ids {
// Refusals.
inline constexpr char bad_argument[] = "svmh:badArgument";
// For a control that is not a usable 32-bit number at all. A readable number that breaks a rule of
// its own has a narrower identifier: a thinning of 0, a burn-in of -1, or a burn-in longer than
// the run.
inline constexpr char bad_control[] = "svmh:badControl";
inline constexpr char bad_thin[] = "svmh:badThin";
inline constexpr char negative_burn[] = "svmh:negativeBurn";
inline constexpr char burn_exceeds_iter[] = "svmh:burnExceedsIter";
// About the length of the whole vector; bad_setting is about one value in it.
inline constexpr char bad_settings[] = "svmh:badSettings";
inline constexpr char bad_setting[] = "svmh:badSetting";
// Kept apart from bad_setting, which is for a value outside its setting's range.
inline constexpr char non_finite_setting[] = "svmh:nonFiniteSetting";
inline constexpr char unknown_setting[] = "svmh:unknownSetting";
inline constexpr char bad_series[] = "svmh:badSeries";
// Separate from bad_series because only the orientation is wrong, not the values.
inline constexpr char row_vector[] = "svmh:rowVector";
inline constexpr char non_finite_series[] = "svmh:nonFiniteSeries";
// One observation is refused, two are enough.
inline constexpr char short_series[] = "svmh:shortSeries";
inline constexpr char bad_returns[] = "svmh:badReturns";
inline constexpr char non_finite_returns[] = "svmh:nonFiniteReturns";
// An offset of 0 is accepted; a negative or non-finite one is not.
inline constexpr char bad_offset[] = "svmh:badOffset";
inline constexpr char bad_model[] = "svmh:badModel";
inline constexpr char bad_regressors[] = "svmh:badRegressors";
// The order is strict, so a repeated date is refused just as one that goes back.
inline constexpr char bad_dates[] = "svmh:badDates";
// The file could be read but lacks the content asked for; cannot_read is for one that cannot be
// opened or read.
inline constexpr char bad_file[] = "svmh:badFile";
inline constexpr char bad_table[] = "svmh:badTable";
inline constexpr char bad_comparison[] = "svmh:badComparison";
// Covers outputs as well as inputs, so two outputs of one call under the same name are refused
// too.
inline constexpr char same_file[] = "svmh:sameFile";
inline constexpr char cannot_read[] = "svmh:cannotRead";
inline constexpr char nargin[] = "svmh:nargin";
inline constexpr char nargout[] = "svmh:nargout";
// Failures.
inline constexpr char cannot_write[] = "svmh:cannotWrite";
// Memory is what runs out here; size_error is for a count of draws that has no 32-bit value,
// however much memory there is.
inline constexpr char out_of_memory[] = "svmh:outOfMemory";
inline constexpr char size_error[] = "svmh:sizeError";
inline constexpr char index_error[] = "svmh:indexError";
// Counts as a failure although the start is to blame, because it shows only once the search is
// under way.
inline constexpr char phi_proposals_exhausted[] = "svmh:phiProposalsExhausted";
// The catch-all: a cause with an identifier of its own should use that one.
inline constexpr char run_failed[] = "svmh:runFailed";
// The fit refuses a single window, but the roll reports it as a failure of that origin.
inline constexpr char origin_failed[] = "svmh:originFailed";
inline constexpr char workers_failed[] = "svmh:workersFailed";
inline constexpr char library_failed[] = "svmh:libraryFailed";
inline constexpr char plot_failed[] = "svmh:plotFailed";
inline constexpr char build[] = "svmh:build";
// Warnings.
inline constexpr char non_finite_draws[] = "svmh:nonFiniteDraws";
// From here on the draws exist, so these identifiers accompany results instead of replacing them.
inline constexpr char frozen_points[] = "svmh:frozenPoints";
// Also raised when there is no effective sample size to judge, so a missing figure does not pass
// silently; high_rhat follows the same rule.
inline constexpr char low_ess[] = "svmh:lowESS";
inline constexpr char high_rhat[] = "svmh:highRhat";
inline constexpr char no_draws[] = "svmh:noDraws";
}  // namespace ids

// The rows keep the order of the constants above, grouped by kind, and the array takes its length
// from them. Neighbouring string literals are joined with nothing between them, so a meaning split
// over two lines needs its space inside the quotes, as in "does not take, or ".
inline constexpr error_spec error_table[] = {
    {ids::bad_argument, error_kind::refusal,
     "an argument of the wrong kind or out of its range, an option the call does not take, or "
     "options that exclude each other"},
    {ids::bad_control, error_kind::refusal,
     "a run control (iterations, burn-in, thinning, seed) that is no number in the 32-bit range, "
     "or seeds of several chains that leave it"},
    {ids::bad_thin, error_kind::refusal, "a thinning below 1"},
    {ids::negative_burn, error_kind::refusal, "a burn-in below 0"},
    {ids::burn_exceeds_iter, error_kind::refusal, "a burn-in longer than the run"},
    {ids::bad_settings, error_kind::refusal, "a settings vector of fewer than ten slots"},
    {ids::bad_setting, error_kind::refusal, "a setting outside its range"},
    {ids::non_finite_setting, error_kind::refusal, "a setting that is NaN or infinite"},
    {ids::unknown_setting, error_kind::refusal, "a setting's name that no setting has"},
    {ids::bad_series, error_kind::refusal,
     "a series that is no real vector, is empty, or is longer than 2^31 - 1 values"},
    {ids::row_vector, error_kind::refusal,
     "a series given as a row (1 x T) where a column is meant"},
    {ids::non_finite_series, error_kind::refusal, "a value of the series that is NaN or infinite"},
    {ids::short_series, error_kind::refusal, "fewer than two observations to run on"},
    {ids::bad_returns, error_kind::refusal,
     "returns or prices that are no real vector, or too few of them"},
    {ids::non_finite_returns, error_kind::refusal,
     "a return or price that is NaN, infinite or (a price) not positive"},
    {ids::bad_offset, error_kind::refusal,
     "an offset of the log squares that is not finite and >= 0"},
    {ids::bad_model, error_kind::refusal,
     "a model on the returns asked for amiss: an unknown word, a prior out of range, with the "
     "series as y or the single kernel, or a forecast it cannot make"},
    {ids::bad_regressors, error_kind::refusal,
     "regressors with a row count other than the returns', a value that is not finite, columns "
     "that cannot be told apart, or rows dated other than the returns"},
    {ids::bad_dates, error_kind::refusal,
     "dates that are not one a value, each after the one before, none missing"},
    {ids::bad_file, error_kind::refusal, "a file that holds none of what was asked to be read"},
    {ids::bad_table, error_kind::refusal, "a table of rolling forecasts that cannot be read"},
    {ids::bad_comparison, error_kind::refusal,
     "tables of rolling forecasts that cannot be compared: other origins, days or dates"},
    {ids::same_file, error_kind::refusal, "an output that names a file the call reads or writes"},
    {ids::cannot_read, error_kind::refusal, "a file that cannot be opened or read"},
    {ids::nargin, error_kind::refusal, "a module called with too few or too many inputs"},
    {ids::nargout, error_kind::refusal, "a module called for more outputs than it gives"},
    {ids::cannot_write, error_kind::failure, "an output that cannot be written"},
    {ids::out_of_memory, error_kind::failure,
     "draws or results that do not fit in the memory there is, found before the run where it can"},
    {ids::size_error, error_kind::failure,
     "controls whose count of stored draws has no 32-bit value, or arrays of the wrong size"},
    {ids::index_error, error_kind::failure, "an index out of its range inside the run"},
    {ids::phi_proposals_exhausted, error_kind::failure,
     "phi's search for a proposal gave up: a start far from the data"},
    {ids::run_failed, error_kind::failure, "a run that failed for any other reason"},
    {ids::origin_failed, error_kind::failure, "an origin of a roll whose window the fit refuses"},
    {ids::workers_failed, error_kind::failure, "worker processes that could not be started"},
    {ids::library_failed, error_kind::failure, "the library module failed inside a call"},
    {ids::plot_failed, error_kind::failure, "a picture that could not be drawn or written"},
    {ids::build, error_kind::failure, "the build of the host modules failed"},
    {ids::non_finite_draws, error_kind::warning,
     "the chain's state became NaN or infinite: settings in range but degenerate"},
    {ids::frozen_points, error_kind::warning,
     "points of the path that kept one value in every stored draw of a chain"},
    {ids::low_ess, error_kind::warning, "an effective sample size below 100, or none to judge"},
    {ids::high_rhat, error_kind::warning,
     "an R-hat above 1.01, or none to judge: the chains have not found the same law"},
    {ids::no_draws, error_kind::warning, "a summary of a run that stored no draws"},
};

// "refusal", "failure" or "warning". Throws nothing.
[[nodiscard]] constexpr const char* error_kind_name(error_kind kind) {
  // A failure fails the first test and matches the second. The last branch takes whatever is left,
  // so a new kind would be called "warning" until it gets a test of its own.
  return kind == error_kind::refusal   ? "refusal"
         : kind == error_kind::failure ? "failure"
                                       : "warning";
}

}  // namespace svmh

#endif
