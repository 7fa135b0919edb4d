#ifndef SVMH_RUN_PROGRESS_H
#define SVMH_RUN_PROGRESS_H

// How far a run of many like parts (a fit's iterations, a roll's origins)
// has come: the callable that hears it, the time left at the pace so far,
// the words every front end shows and how a console shows them.

#include <cstddef>
#include <functional>
#include <string>

namespace svmh {

// Hears that `done` of `total` parts are done, `seconds` after the run began.
// Called on the calling thread of the run, never on a worker's.
using progress_report = std::function<void(std::size_t done, std::size_t total, double seconds)>;

// The least time between two reports of a fit while its chains run, so that
// a host's callable costs nothing measurable however short the iterations.
inline constexpr double progress_interval_seconds = 0.2;

// The seconds left at the pace so far: NaN while nothing is done, 0 once all is.
[[nodiscard]] double seconds_left(std::size_t done, std::size_t total, double seconds);

// "about 23 s left", "about 4 min left" or "about 1.5 h left"; empty while
// nothing is done (no pace yet) and once all is.
[[nodiscard]] std::string time_left_text(std::size_t done, std::size_t total, double seconds);

// "<what> done 5/172, about 3 min left", the time left as time_left_text has it.
[[nodiscard]] std::string progress_text(const std::string& what, std::size_t done,
                                        std::size_t total, double seconds);

// A fit's line, every chain's iterations counted: "iterations done
// 1200/4000, about 23 s left".
[[nodiscard]] std::string fit_progress_text(std::size_t done, std::size_t total, double seconds);

// How a console shows a run's reports: on a terminal one line redrawn in
// place, ended by a newline once all is done; elsewhere (a log, a pipe) no
// carriage returns, a line for the first report (the first time left) and
// then one at each quarter of the run, none between.
struct progress_console {
  bool terminal = false;
  bool line_each = false;    // not on a terminal: a line every report, not a line a quarter
  bool line_open = false;    // a redrawn line not yet ended by its newline
  bool written = false;      // a line has been written (not on a terminal)
  std::size_t quarters = 0;  // the quarters a line has been written for
};

// What to write for a report whose line is `text`: possibly nothing.
[[nodiscard]] std::string progress_output(progress_console& console, const std::string& text,
                                          std::size_t done, std::size_t total);

// What ends the progress of a run that stopped early: the newline of a
// redrawn line left open, else nothing.
[[nodiscard]] std::string progress_end(progress_console& console);

}  // namespace svmh

#endif
