/*
 * Judges date fields by their characters and compares them without building a calendar value: ISO
 * dates as text, decimal numbers as doubles. dates_problem and date_position each settle one
 * reading for the whole column before comparing, so a number is never compared with an ISO date.
 * date_position stops at the first hit of its scan, which is the nearest date only if the column
 * increases, the order dates_problem checks.
 */
#include <svmh/series_dates.h>

#include <cstdlib>

#include <svmh/message_text.h>
#include <svmh/number_parse.h>

namespace svmh {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Returns false when the field is too short, so callers can test it first and then index or
// convert the characters it covered.
bool digits_at(const std::string& s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) {
    return false;
  }
  for (std::size_t i = at; i < at + n; ++i) {
    if (!is_digit(s[i])) {
      return false;
    }
  }
  return true;
}

// Needs digits_at to have passed for the same range: atoi gives 0 for text that is no number, and
// 0 is a valid hour or minute.
int number_at(const std::string& s, std::size_t at, std::size_t n) {
  return std::atoi(s.substr(at, n).c_str());
}

// HH:MM or HH:MM:SS[.fraction], then nothing, Z, or an offset +HH[:MM].
bool is_time_of_day(const std::string& s) {
  if (!digits_at(s, 0, 2) || s.size() < 5 || s[2] != ':' || !digits_at(s, 3, 2) ||
      number_at(s, 0, 2) > 23 || number_at(s, 3, 2) > 59) {
    return false;
  }
  std::size_t i = 5;
  if (i < s.size() && s[i] == ':') {
    // Second 60 passes, the value a leap second takes.
    if (!digits_at(s, i + 1, 2) || number_at(s, i + 1, 2) > 60) {
      return false;
    }
    i += 3;
    if (i < s.size() && s[i] == '.') {
      // Steps over the dot, so "12:30:05." leaves i equal to start (9) and is refused for having
      // no digit after it.
      const std::size_t start = ++i;
      while (i < s.size() && is_digit(s[i])) {
        ++i;
      }
      if (i == start) {
        return false;
      }
    }
  }
  if (i == s.size()) {
    return true;
  }
  if (s[i] == 'Z') {
    return i + 1 == s.size();
  }
  if (s[i] != '+' && s[i] != '-') {
    return false;
  }
  const std::string offset = s.substr(i + 1);
  // Each form is tied to its exact length, so trailing text is refused; +05, +0530 and +05:30 all
  // pass.
  return (offset.size() == 2 && digits_at(offset, 0, 2)) ||
         (offset.size() == 4 && digits_at(offset, 0, 4)) ||
         (offset.size() == 5 && digits_at(offset, 0, 2) && offset[2] == ':' &&
          digits_at(offset, 3, 2));
}

}  // namespace

bool is_iso_date(const std::string& field) {
  const std::string s = without_outer_space(field);
  // The length test comes first and keeps the fixed positions below in range.
  if (s.size() < 10 || !digits_at(s, 0, 4) || s[4] != '-' || !digits_at(s, 5, 2) || s[7] != '-' ||
      !digits_at(s, 8, 2)) {
    return false;
  }
  const int month = number_at(s, 5, 2), day = number_at(s, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  // "2024-01-05T" hands an empty text to is_time_of_day, which refuses it.
  return s.size() == 10 || ((s[10] == 'T' || s[10] == ' ') && is_time_of_day(s.substr(11)));
}

namespace {

// An ISO date as a text that sorts as the times do: the T before a time of
// day as a space. (Offsets from UTC are compared as written.)
std::string sortable_date(const std::string& date) {
  std::string s = without_outer_space(date);
  if (s.size() > 10 && s[10] == 'T') {
    s[10] = ' ';
  }
  return s;
}

}  // namespace

std::optional<std::string> dates_problem(const std::vector<std::string>& dates,
                                         const std::string& what) {
  bool numbers = true, iso = true;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const std::string d = without_outer_space(dates[i]);
    if (d.empty() || d == "nan" || d == "NaN" || d == "NaT") {
      return what + ": date " + std::to_string(i + 1) +
             " is missing, but every value needs its date";
    }
    numbers = numbers && is_decimal_number(d);
    iso = iso && is_iso_date(d);
  }
  // Labels that are neither all numbers nor all ISO dates skip this loop, so they may stand in any
  // order.
  for (std::size_t i = 1; i < dates.size() && (numbers || iso); ++i) {
    // Strictly greater, so a repeated date is a problem too.
    const bool after = numbers ? std::strtod(without_outer_space(dates[i]).c_str(), nullptr) >
                                     std::strtod(without_outer_space(dates[i - 1]).c_str(), nullptr)
                               : sortable_date(dates[i]) > sortable_date(dates[i - 1]);
    if (!after) {
      return what + ": date " + std::to_string(i + 1) + " (" + printable_text(dates[i]) +
             ") does not come after date " + std::to_string(i) + " (" +
             printable_text(dates[i - 1]) +
             "): the dates must increase, one a value in the order of time";
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> date_position(const std::vector<std::string>& dates,
                                         const std::string& date, bool last) {
  const std::string d = without_outer_space(date);
  // Starting from the date asked for makes it share the column's form: "2001" against a column of
  // ISO dates clears both flags and finds nothing.
  bool numbers = is_decimal_number(d), iso = is_iso_date(d);
  for (const std::string& t : dates) {
    numbers = numbers && is_decimal_number(without_outer_space(t));
    iso = iso && is_iso_date(without_outer_space(t));
  }
  if (dates.empty() || !(numbers || iso)) {
    return std::nullopt;
  }
  // -1, 0 or 1 as the series' date i comes before, on or after `date`.
  auto order = [&](std::size_t i) {
    if (numbers) {
      const double a = std::strtod(without_outer_space(dates[i]).c_str(), nullptr);
      const double b = std::strtod(d.c_str(), nullptr);
      return a < b ? -1 : a > b ? 1 : 0;
    }
    const int c = sortable_date(dates[i]).compare(sortable_date(d));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  // With dates 1, 3, 5 and the date 4, `last` gives position 1 (the 3), otherwise position 2 (the
  // 5).
  if (last) {
    // The index is unsigned, so it is tested before it is lowered; position 0 is still visited and
    // the loop ends without wrapping.
    for (std::size_t i = dates.size(); i-- > 0;) {
      if (order(i) <= 0) {
        return i;
      }
    }
    return std::nullopt;
  }
  for (std::size_t i = 0; i < dates.size(); ++i) {
    if (order(i) >= 0) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace svmh
