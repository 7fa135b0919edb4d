/*
 * Turns counts of finished work and the seconds spent into progress messages with an estimate of
 * the time left, and decides how a console shows them. The wording functions keep no state.
 * progress_output and progress_end share the progress_console, so a caller that stops early needs
 * progress_end to close a terminal line left open.
 */
#include <svmh/run_progress.h>

#include <cmath>
#include <limits>

#include <svmh/number_text.h>

namespace svmh {

double seconds_left(std::size_t done, std::size_t total, double seconds) {
  if (done >= total) {
    return 0;
  }
  if (done == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return seconds * static_cast<double>(total - done) / static_cast<double>(done);
}

std::string time_left_text(std::size_t done, std::size_t total, double seconds) {
  const double left = seconds_left(done, total, seconds);
  // Negated so that NaN, the answer before anything is done, also yields no estimate.
  if (!(left > 0)) {
    return "";
  }
  if (left < 90) {
    return "about " + std::to_string(static_cast<long>(std::ceil(left))) + " s left";
  }
  if (left < 5400) {
    return "about " + std::to_string(static_cast<long>(std::lround(left / 60))) + " min left";
  }
  return "about " + number_text(std::round(left / 360) / 10) + " h left";
}

std::string progress_text(const std::string& what, std::size_t done, std::size_t total,
                          double seconds) {
  std::string text = what + " done " + std::to_string(done) + "/" + std::to_string(total);
  const std::string left = time_left_text(done, total, seconds);
  return left.empty() ? text : text + ", " + left;
}

std::string fit_progress_text(std::size_t done, std::size_t total, double seconds) {
  return progress_text("iterations", done, total, seconds);
}

std::string progress_output(progress_console& console, const std::string& text, std::size_t done,
                            std::size_t total) {
  const bool all = done >= total;
  if (console.terminal) {
    console.line_open = !all;
    return "\r" + text + "\033[K" + (all ? "\n" : "");
  }
  // Off a terminal, unless line_each is set, a line appears when a new quarter is reached: 30 of
  // 100 gives 1, and 49 still gives 1. A total of 0 counts as finished, so it is not divided by.
  const std::size_t quarters = all ? 4 : 4 * done / total;
  if (console.written && quarters <= console.quarters && !console.line_each) {
    return "";
  }
  console.written = true;
  console.quarters = quarters;
  return text + "\n";
}

std::string progress_end(progress_console& console) {
  const bool open = console.line_open;
  console.line_open = false;
  return open ? "\n" : "";
}

}  // namespace svmh
