#ifndef SVMH_SERIES_DATES_H
#define SVMH_SERIES_DATES_H

// The dates of a series, whichever front end gives them: a date a point, none
// missing, each after the one before. The front ends hand them over as the
// tool reads them, as texts: numbers (decimal years, day counts) or ISO
// dates, alone or with a time of day.

#include <optional>
#include <string>
#include <vector>

namespace svmh {

// YYYY-MM-DD, alone or with a time of day after a T or a space
// (HH:MM[:SS[.fraction]], then nothing, Z or an offset), space around it
// allowed.
[[nodiscard]] bool is_iso_date(const std::string& field);

// The one rule of a series' dates: none empty (nor nan, NaN or NaT); where every date is a number,
// each larger than the one before; where every date is an ISO date, each
// later (a date alone is its day's start); dates of another form are labels,
// kept in their order. `what` names the dates in the message ("r.csv's
// dates"), which gives the first date that breaks the rule, counted from 1.
[[nodiscard]] std::optional<std::string> dates_problem(const std::vector<std::string>& dates,
                                                       const std::string& what);

// Where `date` falls among a series' increasing dates (0-based): the first
// date on or after it, or with `last` the last on or before it, compared as
// dates_problem orders them (numbers with numbers, ISO dates with ISO
// dates). None when no date falls there or the two cannot be compared.
[[nodiscard]] std::optional<std::size_t> date_position(const std::vector<std::string>& dates,
                                                       const std::string& date, bool last);

}  // namespace svmh

#endif
