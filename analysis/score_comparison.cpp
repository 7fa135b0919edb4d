/*
 * Reads, checks, merges and compares tables of rolling forecasts' scores. parse_roll_table turns a
 * table's text into column vectors that share one row index, and the checks hold rows in strictly
 * rising order of origin and step. compare_models checks its tables, pairs each later model with
 * the first by origin and step, and gathers the summaries, tests of score differences and risk
 * backtests into rows, which comparison_table_csv writes out. merge_roll_tables joins the shares
 * of one roll on their original text. Rules broken here are thrown as std::invalid_argument
 * through refuse.
 */
#include <svmh/score_comparison.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include <svmh/csv_fields.h>
#include <svmh/draws_csv.h>
#include <svmh/message_text.h>
#include <svmh/number_parse.h>
#include <svmh/number_text.h>
#include <svmh/risk_measures.h>
#include <svmh/rolling.h>

namespace svmh {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw std::invalid_argument(reason);
}

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Every column of the table as long as its origins.
bool columns_agree(const roll_scores& s) {
  const std::size_t n = s.origin.size();
  if (s.step.size() != n || s.log_score.size() != n || s.crps.size() != n || s.pit.size() != n ||
      s.covered.size() != n || (!s.date.empty() && s.date.size() != n)) {
    return false;
  }
  // The realised values belong to the risk columns: with no level they must be absent too, so
  // later code can test the levels alone before it indexes realised.
  if (s.risk.empty()) {
    return s.realised.empty();
  }
  if (s.realised.size() != n) {
    return false;
  }
  return std::all_of(s.risk.begin(), s.risk.end(), [n](const risk_columns& c) {
    return c.var.size() == n && c.es.size() == n && c.tail_sd.size() == n && c.hit.size() == n;
  });
}

void check_lengths(const roll_scores& s) {
  if (!columns_agree(s)) {
    refuse(
        "a table of rolling forecasts must have its origins, steps, scores (and dates and risk "
        "columns) of one length");
  }
}

std::set<int32_t> steps_of(const roll_scores& s) {
  return std::set<int32_t>(s.step.begin(), s.step.end());
}

// ---- The long-run variance of the differences ----

// The differences of one day ahead, by origin.
using differences = std::map<arma::uword, double>;

// b's log score less a's, by day ahead (every day either table has) and
// origin, where both have a finite one.
std::map<int32_t, differences> paired_differences(const roll_scores& a, const roll_scores& b) {
  // Keyed by origin and step together, as one origin can have rows for several days ahead. Leaving
  // out NaN and infinite scores here lets a failed find stand for a missing row and an unusable
  // score alike.
  std::map<std::pair<arma::uword, int32_t>, double> score_a;
  for (std::size_t i = 0; i < a.origin.size(); ++i) {
    if (std::isfinite(a.log_score[i])) {
      score_a.emplace(std::make_pair(a.origin[i], a.step[i]), a.log_score[i]);
    }
  }
  std::map<int32_t, differences> by_step;
  // Enters a's days ahead with an empty map, as the lookup in the loop below does for b's. A day
  // without a single pair thus still reaches difference_of, and compare_models can look up a
  // result for each step of its model.
  for (const int32_t step : steps_of(a)) {
    by_step[step];
  }
  for (std::size_t i = 0; i < b.origin.size(); ++i) {
    differences& d = by_step[b.step[i]];
    const auto found = score_a.find({b.origin[i], b.step[i]});
    if (found != score_a.end() && std::isfinite(b.log_score[i])) {
      d.emplace(b.origin[i], b.log_score[i] - found->second);
    }
  }
  return by_step;
}

// gamma_0 + 2 sum_{l=1..lags} (1 - l/(lags+1)) gamma_l, each gamma with the
// divisor n. The lag-l term pairs the origins l * origin_step apart, so an
// origin that was left out (not scored by both) leaves a gap: its neighbours
// are not taken for adjacent forecasts.
double bartlett_variance(const differences& d, double mean, arma::uword origin_step, int32_t lags) {
  // The caller must pass at least one difference, since n divides each sum. For lags = 2 the
  // weights after gamma_0 are 2 * 2/3 and 2 * 1/3, so the last lag still counts a little.
  const double n = static_cast<double>(d.size());
  double lrv = 0;
  for (int32_t l = 0; l <= lags; ++l) {
    const arma::uword gap = static_cast<arma::uword>(l) * origin_step;
    double sum = 0;
    for (const auto& [origin, value] : d) {
      // With origin_step 5 and l = 2, origin 100 is paired with 110 if that is present. Near the
      // end there are fewer than n pairs, yet the divisor stays n, which keeps the weighted sum
      // from going below zero beyond rounding.
      const auto later = d.find(origin + gap);
      if (later != d.end()) {
        sum += (value - mean) * (later->second - mean);
      }
    }
    const double gamma = sum / n;
    lrv += l == 0 ? gamma : 2 * (1 - static_cast<double>(l) / (lags + 1)) * gamma;
  }
  return lrv;
}

// The mean difference is tested against zero with a variance that allows for overlap between
// forecasts. A positive sum means the second table scored better, as paired_differences takes b
// less a.
score_difference difference_of(int32_t step, const differences& d, arma::uword origin_step) {
  score_difference r;
  r.step = step;
  r.origins = d.size();
  for (const auto& entry : d) {
    r.sum += entry.second;
  }
  if (d.size() < 2) {
    // No spread to measure with one origin (or none).
    r.sum_se = r.statistic = r.p_value = not_a_number;
    return r;
  }
  const double n = static_cast<double>(d.size());
  const double mean = r.sum / n;
  // Forecasts j days ahead from origins fewer than j days apart share days.
  const arma::uword j = static_cast<arma::uword>(step);
  // This is step / origin_step rounded up, less 1. Step 5 with origins every 2 days gives (5 + 2 -
  // 1) / 2 - 1 = 2, as origins 2 and 4 days apart overlap and those 6 apart do not. Step 1 gives
  // 0. origin_step must be at least 1, which compare_log_scores checks.
  r.hac_lags = static_cast<int32_t>((j + origin_step - 1) / origin_step - 1);
  double lrv = bartlett_variance(d, mean, origin_step, r.hac_lags);
  // If the lagged estimate is not positive, the plain variance takes its place, and hac_lags is
  // set to 0 so that the result reports the lags really used.
  if (!(lrv > 0) && r.hac_lags > 0) {
    r.hac_lags = 0;
    lrv = bartlett_variance(d, mean, origin_step, 0);
  }
  // The sum is n times the mean, whose standard error is sqrt(lrv / n), hence sqrt(n * lrv): for n
  // = 100 and lrv = 4, 20 for the sum and 0.2 for the mean. Zero variance leaves this at 0 and the
  // statistic undefined.
  r.sum_se = std::sqrt(n * lrv);
  if (lrv > 0) {
    r.statistic = mean / std::sqrt(lrv / n);
    // Two-sided p-value under the normal law: a statistic of 1.96 in either direction gives about
    // 0.05.
    r.p_value = std::erfc(std::fabs(r.statistic) / std::sqrt(2.0));
  } else {
    r.statistic = r.p_value = not_a_number;
  }
  return r;
}

// ---- Reading the table ----

const std::string roll_header = "origin,step,log_score,crps,pit,covered";

// A whole number from 1 to `largest`, digits only.
bool positive_integer(const std::string& s, unsigned long long largest, unsigned long long& v) {
  if (s.empty()) {
    return false;
  }
  v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') {
      return false;
    }
    const unsigned long long digit = static_cast<unsigned long long>(c - '0');
    // Tests before multiplying, so v cannot overflow or pass the limit. With largest = 25 and v =
    // 2, digit 5 gives (25 - 5) / 10 = 2 and is taken, while digit 6 gives 1 and is refused.
    // largest must be at least 9, or the subtraction would wrap.
    if (v > (largest - digit) / 10) {
      return false;
    }
    v = v * 10 + digit;
  }
  return v >= 1;
}

// A row's fields, split as every table of the project is, as many as the
// header names.
std::vector<std::string> row_fields(const std::string& line, std::size_t columns,
                                    const std::string& where) {
  std::vector<std::string> fields = split_csv_fields(line, where);
  if (fields.size() != columns) {
    refuse(where + " has " + std::to_string(fields.size()) + " fields, but the header has " +
           std::to_string(columns));
  }
  return fields;
}

std::string position_text(arma::uword origin, int32_t step) {
  return "origin " + std::to_string(origin) + " step " + std::to_string(step);
}

// ---- The Kolmogorov law ----

double kolmogorov_upper(double lambda) {
  if (!(lambda > 0)) {
    return 1;
  }
  const double pi = 3.141592653589793;
  double q;
  if (lambda < 1) {
    // The same law as the alternating series, in the form that converges
    // fast for small lambda: P(K <= lambda) = sqrt(2 pi) / lambda
    // sum_{k>=1} exp(-(2k - 1)^2 pi^2 / (8 lambda^2)).
    double sum = 0;
    for (int k = 1; k <= 50; ++k) {
      const double odd = 2.0 * k - 1;
      const double term = std::exp(-odd * odd * pi * pi / (8 * lambda * lambda));
      sum += term;
      // Later terms shrink fast, so the sum no longer changes once a term is this small beside it.
      // For a lambda such as 0.01 the terms underflow to 0, the test stays false, and the loop
      // ends at its bound with q = 1.
      if (term < 1e-17 * sum) {
        break;
      }
    }
    q = 1 - std::sqrt(2 * pi) / lambda * sum;
  } else {
    double sum = 0;
    for (int k = 1; k <= 100; ++k) {
      const double term = std::exp(-2.0 * k * k * lambda * lambda);
      // The upper tail is 2 * the sum of (-1)^(k-1) exp(-2 k^2 lambda^2). At lambda = 1.36 the
      // first term is about 0.0247 and the second near 4e-7, so q is about 0.049.
      sum += k % 2 == 1 ? term : -term;
      if (term < 1e-17 * sum) {
        break;
      }
    }
    q = 2 * sum;
  }
  return std::min(1.0, std::max(0.0, q));
}

}  // namespace

double kolmogorov_tail(double lambda) {
  return kolmogorov_upper(lambda);
}

std::vector<model_step_summary> summarize_scores(const roll_scores& s) {
  check_lengths(s);
  std::map<int32_t, model_step_summary> by_step;
  std::map<int32_t, double> crps_sum, covered_sum;
  for (std::size_t i = 0; i < s.step.size(); ++i) {
    // Made before the missing-day test, so a day ahead whose rows are all NaN still gets a
    // summary, with scored 0 and NaN means.
    model_step_summary& m = by_step[s.step[i]];
    m.step = s.step[i];
    // Only NaN means missing. A log score of -inf counts as scored and takes the sum to -inf,
    // whereas paired_differences leaves such a row out.
    if (std::isnan(s.log_score[i])) {
      continue;
    }
    ++m.scored;
    m.log_score_sum += s.log_score[i];
    crps_sum[s.step[i]] += s.crps[i];
    covered_sum[s.step[i]] += s.covered[i];
  }
  std::vector<model_step_summary> out;
  for (auto& [step, m] : by_step) {
    const double n = static_cast<double>(m.scored);
    m.crps_mean = m.scored == 0 ? not_a_number : crps_sum[step] / n;
    m.coverage = m.scored == 0 ? not_a_number : covered_sum[step] / n;
    out.push_back(m);
  }
  return out;
}

arma::uword origin_step_of(const roll_scores& s) {
  std::set<arma::uword> origins(s.origin.begin(), s.origin.end());
  arma::uword smallest = 0;
  // The smallest gap between neighbouring distinct origins: 100, 105 and 115 give 5, so an origin
  // left out does not widen the step while some neighbours remain. Zero can mark "none yet"
  // because distinct origins differ by at least 1; with fewer than two origins the answer is 1.
  for (auto it = origins.begin(); it != origins.end() && std::next(it) != origins.end(); ++it) {
    const arma::uword gap = *std::next(it) - *it;
    smallest = smallest == 0 ? gap : std::min(smallest, gap);
  }
  return smallest == 0 ? 1 : smallest;
}

std::vector<score_difference> compare_log_scores(const roll_scores& a, const roll_scores& b,
                                                 arma::uword origin_step) {
  if (origin_step < 1) {
    refuse("the origins' step is 0, but must be at least 1 day");
  }
  check_lengths(a);
  check_lengths(b);
  const std::set<arma::uword> origins_a(a.origin.begin(), a.origin.end());
  // One shared origin is enough to go on. Where the tables have no finite pair at some day ahead,
  // that day's result has 0 origins and NaN tests instead of an error.
  const bool shared = std::any_of(b.origin.begin(), b.origin.end(),
                                  [&](arma::uword o) { return origins_a.count(o) > 0; });
  if (!shared) {
    refuse("the two tables of rolling forecasts share no origin");
  }
  std::vector<score_difference> out;
  for (const auto& [step, d] : paired_differences(a, b)) {
    out.push_back(difference_of(step, d, origin_step));
  }
  return out;
}

// Running total of b's log score less a's at one day ahead, in rising origin order because the map
// is sorted. The curve climbs where b does better. A step in neither table gives empty vectors,
// not an error.
cumulative_difference cumulative_log_score_difference(const roll_scores& a, const roll_scores& b,
                                                      int32_t step) {
  check_lengths(a);
  check_lengths(b);
  cumulative_difference out;
  double sum = 0;
  const std::map<int32_t, differences> by_step = paired_differences(a, b);
  const auto day = by_step.find(step);
  if (day == by_step.end()) {
    return out;
  }
  for (const auto& [origin, d] : day->second) {
    sum += d;
    out.origins.push_back(origin);
    out.sum.push_back(sum);
  }
  return out;
}

uniformity_test pit_uniformity(const std::vector<double>& pit) {
  std::vector<double> u;
  for (const double v : pit) {
    if (std::isnan(v)) {
      continue;
    }
    if (!(v >= 0 && v <= 1)) {
      refuse("a PIT value is " + number_text(v) + ", but must be from 0 to 1");
    }
    u.push_back(v);
  }
  uniformity_test t;
  t.n = u.size();
  if (u.empty()) {
    t.statistic = t.p_value = not_a_number;
    return t;
  }
  std::sort(u.begin(), u.end());
  const double n = static_cast<double>(u.size());
  double d = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    // The empirical distribution jumps from i / n to (i + 1) / n at u[i], so the largest distance
    // to the uniform law lies at one side of a jump; this needs the sort above. For 0.1 and 0.4
    // the candidates include 0.5 - 0.1 = 0.4 and 1 - 0.4 = 0.6, and d is 0.6.
    d = std::max({d, static_cast<double>(i + 1) / n - u[i], u[i] - static_cast<double>(i) / n});
  }
  t.statistic = d;
  const double root = std::sqrt(n);
  // Small-sample adjustment that lets the limiting law serve for finite n: at n = 100 the factor
  // on d is 10 + 0.12 + 0.011 = 10.131.
  t.p_value = kolmogorov_upper((root + 0.12 + 0.11 / root) * d);
  return t;
}

namespace {

// One row's place and scores against the rule of every roll table: its four
// scores all NaN (a missing day) or numbers with the log score below inf,
// crps finite and >= 0, pit in [0, 1] and covered 0 or 1; rows by origin,
// then by step, each once (`s` holds the rows before it). `where` names the
// row in the message.
void check_roll_record(const roll_scores& s, arma::uword o, int32_t j, const double (&v)[4],
                       const std::string& where) {
  if (o < 1 || j < 1) {
    refuse(where + " has " + position_text(o, j) + ", but origins and steps count from 1");
  }
  const bool missing = std::isnan(v[0]);
  if (missing != std::isnan(v[1]) || missing != std::isnan(v[2]) || missing != std::isnan(v[3])) {
    refuse(where +
           " has some scores NaN and some not: a day's four scores are all NaN (a "
           "missing day) or all numbers");
  }
  if (!missing) {
    // Minus infinity passes, being the log of a zero density; NaN cannot get here on a row that is
    // not missing.
    if (v[0] == std::numeric_limits<double>::infinity()) {
      refuse(where + " column log_score is inf, but a log density must be below inf");
    }
    if (!(v[1] >= 0 && std::isfinite(v[1]))) {
      refuse(where + " column crps is " + number_text(v[1]) + ", but must be finite and >= 0");
    }
    if (!(v[2] >= 0 && v[2] <= 1)) {
      refuse(where + " column pit is " + number_text(v[2]) + ", but must be from 0 to 1");
    }
    if (v[3] != 0 && v[3] != 1) {
      refuse(where + " column covered is " + number_text(v[3]) + ", but must be 0 or 1");
    }
  }
  // Pairs compare by origin first, then step: after (10, 2), both (10, 3) and (11, 1) are
  // accepted, while (10, 2) again is refused. Looking at the last row is enough, because earlier
  // rows passed the same test.
  if (!s.origin.empty() &&
      !(std::make_pair(s.origin.back(), s.step.back()) < std::make_pair(o, j))) {
    refuse(where + " has " + position_text(o, j) + " after " +
           position_text(s.origin.back(), s.step.back()) +
           ": rows go by origin, then by step, each once");
  }
}

// Row i's risk fields against the rule of a roll table: all NaN with its
// scores (a missing day), or the realised value, var and es finite with es
// <= var, tail_sd finite and >= 0, and hit 1 exactly when realised <= var.
void check_risk_record(const roll_scores& s, std::size_t i, const std::string& where) {
  // Reads row i from s itself, so unlike check_roll_record it runs after the row is in place.
  if (s.risk.empty()) {
    return;
  }
  const bool missing = std::isnan(s.log_score[i]);
  for (const risk_columns& c : s.risk) {
    const std::string level = number_text(c.level);
    const double fields[] = {s.realised[i], c.var[i], c.es[i], c.tail_sd[i], c.hit[i]};
    for (const double v : fields) {
      if (std::isnan(v) != missing) {
        refuse(where + " has risk columns at level " + level +
               (missing ? " that are not NaN on a missing day" : " that are NaN on a scored day"));
      }
    }
    if (missing) {
      continue;
    }
    if (!std::isfinite(s.realised[i]) || !std::isfinite(c.var[i]) || !std::isfinite(c.es[i]) ||
        !(c.es[i] <= c.var[i])) {
      refuse(where + " column es_" + level + " is " + number_text(c.es[i]) + " and var_" + level +
             " " + number_text(c.var[i]) + ": both must be finite, the shortfall at most the VaR");
    }
    if (!(c.tail_sd[i] >= 0 && std::isfinite(c.tail_sd[i]))) {
      refuse(where + " column tail_sd_" + level + " is " + number_text(c.tail_sd[i]) +
             ", but must be finite and >= 0");
    }
    if (c.hit[i] != (is_var_hit(s.realised[i], c.var[i]) ? 1 : 0)) {
      refuse(where + " column hit_" + level + " is " + number_text(c.hit[i]) +
             ", but a hit is 1 exactly when the realised value is at or below the VaR");
    }
  }
}

}  // namespace

void check_roll_scores(const roll_scores& s, const std::string& name) {
  const std::size_t n = s.origin.size();
  if (!columns_agree(s)) {
    refuse(name + "'s columns differ in length");
  }
  if (n == 0) {
    refuse(name + " holds no forecast");
  }
  // Grows one row behind the loop, since check_roll_record expects the rows before the one it
  // tests. It reads nothing but origin and step from them, so the other columns stay empty.
  roll_scores before;
  for (std::size_t i = 0; i < n; ++i) {
    const double v[4] = {s.log_score[i], s.crps[i], s.pit[i], s.covered[i]};
    check_roll_record(before, s.origin[i], s.step[i], v, name + " row " + std::to_string(i + 1));
    check_risk_record(s, i, name + " row " + std::to_string(i + 1));
    before.origin.push_back(s.origin[i]);
    before.step.push_back(s.step[i]);
  }
}

namespace {

// A roll table's lines without their ends (\n or \r\n), a byte-order mark
// before the first dropped, and the blank lines after the last row.
std::vector<std::string> roll_table_lines(const std::string& raw_text) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text = raw_text.compare(0, 3, bom) == 0 ? raw_text.substr(3) : raw_text;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  // Blank lines between rows stay in the list, so that entry l is line l + 1 of the file and
  // parse_roll_table can name the line it refuses.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

}  // namespace

std::string merge_roll_tables(const std::vector<std::string>& texts,
                              const std::vector<std::string>& names) {
  if (texts.empty() || texts.size() != names.size()) {
    refuse("a merge needs the tables of the roll's shares, each with its name");
  }
  struct row {
    arma::uword origin;
    int32_t step;
    std::size_t part;
    std::string text;
  };
  std::vector<row> rows;
  std::string header;
  for (std::size_t p = 0; p < texts.size(); ++p) {
    // Parsing checks the share and gives the sort keys; the output is made from the lines' own
    // text, so no number is rewritten. The parser has refused an empty text, so lines[0] exists.
    const roll_scores s = parse_roll_table(texts[p], names[p]);
    const std::vector<std::string> lines = roll_table_lines(texts[p]);
    if (p == 0) {
      header = lines[0];
    } else if (lines[0] != header) {
      refuse(printable_text(names[p]) + " has the header " + printable_text(lines[0]) + ", but " +
             printable_text(names[0]) + " has " + printable_text(header) +
             ": the shares of one roll have one header");
    }
    for (std::size_t i = 0; i < s.origin.size(); ++i) {
      // Row i is entry i + 1, past the header, because the parser takes one row from each line and
      // refuses blank ones.
      rows.push_back({s.origin[i], s.step[i], p, lines[i + 1]});
    }
  }
  // Stable, so rows with equal keys stay in the order of their shares. Sorting brings them
  // together, which lets the loop below find a duplicate by looking one row back and name the
  // earlier share first.
  std::stable_sort(rows.begin(), rows.end(), [](const row& a, const row& b) {
    return std::make_pair(a.origin, a.step) < std::make_pair(b.origin, b.step);
  });
  std::string out = header + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i].origin == rows[i - 1].origin && rows[i].step == rows[i - 1].step) {
      refuse(position_text(rows[i].origin, rows[i].step) + " is in " +
             printable_text(names[rows[i - 1].part]) + " and in " +
             printable_text(names[rows[i].part]) + ": each share holds its own origins");
    }
    out += rows[i].text + "\n";
  }
  return out;
}

namespace {

// The levels of a header's risk columns from field `at` on (",realised"
// then var_A,es_A,tail_sd_A,hit_A a level), and where they end; no level and
// `at` where the header has none. Throws for risk columns out of that form.
std::vector<double> header_risk_levels(const std::vector<std::string>& fields, std::size_t& at,
                                       const std::string& where) {
  std::vector<double> levels;
  if (at >= fields.size() || fields[at] != "realised") {
    return levels;
  }
  ++at;
  // The first name of a group sets the level's text, and the other three must repeat it to the
  // character: var_0.05 must be followed by es_0.05, tail_sd_0.05 and hit_0.05. at moves on by
  // four, so the caller finds it on the first column after the risk ones.
  while (at < fields.size() && fields[at].compare(0, 4, "var_") == 0) {
    const std::string level = fields[at].substr(4);
    const std::string expected[] = {"var_" + level, "es_" + level, "tail_sd_" + level,
                                    "hit_" + level};
    for (std::size_t k = 0; k < 4; ++k) {
      if (at + k >= fields.size() || fields[at + k] != expected[k]) {
        refuse(where + " names the risk columns of level " + printable_text(level) +
               " otherwise than var_A,es_A,tail_sd_A,hit_A");
      }
    }
    levels.push_back(parse_double(level, where + " risk level"));
    at += 4;
  }
  if (levels.empty()) {
    refuse(where + " has the column realised but no var_A,es_A,tail_sd_A,hit_A after it");
  }
  check_risk_levels(levels, where + "'s risk levels");
  return levels;
}

}  // namespace

roll_scores parse_roll_table(const std::string& raw_text, const std::string& name) {
  std::vector<std::string> lines = roll_table_lines(raw_text);
  if (lines.empty()) {
    refuse(name + " is empty, but a table of rolling forecasts begins with the header " +
           roll_header);
  }
  const std::vector<std::string> header = split_csv_fields(lines[0], name + " line 1");
  const std::string header_rule = "', but a table of rolling forecasts begins with the header " +
                                  roll_header +
                                  " (then its risk columns, ,date and ,conditional_on)";
  const std::vector<std::string> first_names = {"origin", "step", "log_score",
                                                "crps",   "pit",  "covered"};
  if (header.size() < 6 || !std::equal(first_names.begin(), first_names.end(), header.begin())) {
    refuse(name + " line 1 is '" + printable_text(lines[0]) + header_rule);
  }
  std::size_t at = 6;
  const std::vector<double> levels = header_risk_levels(header, at, name + " line 1");
  const bool dated = at < header.size() && header[at] == "date";
  const std::size_t after_date = at + (dated ? 1 : 0);
  // A roll conditional on the regressors ends in the column conditional_on.
  const bool conditional = after_date < header.size() && header[after_date] == "conditional_on";
  // The header as the roll writer writes it, to the character.
  if (after_date + (conditional ? 1 : 0) != header.size() ||
      lines[0] != roll_header + roll_risk_header(levels) + (dated ? ",date" : "") +
                      (conditional ? ",conditional_on" : "")) {
    refuse(name + " line 1 is '" + printable_text(lines[0]) + header_rule);
  }
  // One realised column and four for each level: two levels make 9 fields, and a dated row then
  // has 6 + 9 + 1 = 16.
  const std::size_t risk_fields = levels.empty() ? 0 : 1 + 4 * levels.size();
  if (lines.size() == 1) {
    refuse(name + " holds no forecast, only its header");
  }
  roll_scores s;
  for (const double a : levels) {
    s.risk.push_back({a, {}, {}, {}, {}});
  }
  const char* const score_names[] = {"log_score", "crps", "pit", "covered"};
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string where = name + " line " + std::to_string(l + 1);
    if (lines[l].empty()) {
      refuse(where + " is blank, but every line after the header is a forecast's row");
    }
    const std::vector<std::string> f =
        row_fields(lines[l], 6 + risk_fields + (dated ? 1 : 0) + (conditional ? 1 : 0), where);
    unsigned long long origin = 0, step = 0;
    // The limits here and for step are those of the types stored below, so the casts lose nothing.
    if (!positive_integer(f[0], std::numeric_limits<arma::uword>::max(), origin)) {
      refuse(where + " column origin '" + printable_text(f[0]) +
             "' is not a positive whole number");
    }
    if (!positive_integer(f[1], std::numeric_limits<int32_t>::max(), step)) {
      refuse(where + " column step '" + printable_text(f[1]) + "' is not a positive whole number");
    }
    double v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = parse_double(f[2 + k], where + " column " + score_names[k]);
    }
    const arma::uword o = static_cast<arma::uword>(origin);
    const int32_t j = static_cast<int32_t>(step);
    // Must run before the row is added, as it compares the row with the last one in s.
    check_roll_record(s, o, j, v, where);
    s.origin.push_back(o);
    s.step.push_back(j);
    s.log_score.push_back(v[0]);
    s.crps.push_back(v[1]);
    s.pit.push_back(v[2]);
    s.covered.push_back(v[3]);
    if (!levels.empty()) {
      s.realised.push_back(parse_double(f[6], where + " column realised"));
      for (std::size_t k = 0; k < levels.size(); ++k) {
        risk_columns& c = s.risk[k];
        const std::string level = number_text(c.level);
        // In the order header_risk_levels demands. Field 6 is realised and level k starts at 7 + 4
        // * k, so the second level's es (k = 1, m = 1) is field 12.
        std::vector<double>* const columns[] = {&c.var, &c.es, &c.tail_sd, &c.hit};
        const char* const names[] = {"var_", "es_", "tail_sd_", "hit_"};
        for (std::size_t m = 0; m < 4; ++m) {
          columns[m]->push_back(
              parse_double(f[7 + 4 * k + m], where + " column " + names[m] + level));
        }
      }
      check_risk_record(s, s.origin.size() - 1, where);
    }
    if (dated) {
      // The date is kept as text for same_date to compare. A conditional_on field counts towards
      // the row's width but is not stored.
      s.date.push_back(f[6 + risk_fields]);
    }
  }
  return s;
}

namespace {

// Two tables' texts of one date: equal as numbers where both are (decimal
// years written to other digits), else as texts.
bool same_date(const std::string& a, const std::string& b) {
  const std::string x = without_outer_space(a), y = without_outer_space(b);
  if (is_decimal_number(x) && is_decimal_number(y)) {
    return std::strtod(x.c_str(), nullptr) == std::strtod(y.c_str(), nullptr);
  }
  return x == y;
}

}  // namespace

void check_same_days(const roll_scores& a, const roll_scores& b, const std::string& a_name,
                     const std::string& b_name) {
  if (a.date.empty() || b.date.empty()) {
    return;
  }
  std::map<std::pair<arma::uword, int32_t>, std::size_t> row_of_a;
  for (std::size_t i = 0; i < a.origin.size(); ++i) {
    row_of_a[{a.origin[i], a.step[i]}] = i;
  }
  for (std::size_t k = 0; k < b.origin.size(); ++k) {
    const auto at = row_of_a.find({b.origin[k], b.step[k]});
    // Rows that a lacks are passed over: the tables may cover different origins, but a shared
    // origin and step must mean the same day.
    if (at != row_of_a.end() && !same_date(a.date[at->second], b.date[k])) {
      refuse("model '" + printable_text(b_name) + "' scores " +
             position_text(b.origin[k], b.step[k]) + " on " + printable_text(b.date[k]) +
             ", but model '" + printable_text(a_name) + "' on " +
             printable_text(a.date[at->second]) +
             ": the tables' origins name other days (rolls of other series, or of one series "
             "cut otherwise); compare rolls of the same days");
    }
  }
}

namespace {

// The backtests of each level's risk columns, by day ahead: each over that
// day ahead's rows in the origins' order.
std::map<int32_t, std::vector<risk_backtest>> backtests_by_step(const roll_scores& s) {
  std::map<int32_t, std::vector<risk_backtest>> out;
  for (const int32_t step : steps_of(s)) {
    for (const risk_columns& c : s.risk) {
      std::vector<risk_day> days;
      // Rows are in origin order in a checked table, so the days keep that order. Missing days are
      // handed on with their NaN values.
      for (std::size_t i = 0; i < s.origin.size(); ++i) {
        if (s.step[i] == step) {
          days.push_back({s.realised[i], c.var[i], c.es[i], c.tail_sd[i]});
        }
      }
      // Added in the order of s.risk. A table without risk columns leaves out empty, and
      // compare_models then gets an empty list from its lookup.
      out[step].push_back(backtest_risk(days, c.level));
    }
  }
  return out;
}

}  // namespace

std::vector<comparison_row> compare_models(const std::vector<roll_scores>& models,
                                           const std::vector<std::string>& names) {
  if (models.size() < 2) {
    refuse("a comparison needs at least two models' tables, but has " +
           std::to_string(models.size()));
  }
  if (names.size() != models.size()) {
    refuse("a comparison of " + std::to_string(models.size()) + " models has " +
           std::to_string(names.size()) + " names");
  }
  for (std::size_t m = 0; m < models.size(); ++m) {
    // Run on every table before the pairing, because check_same_days indexes the date and step
    // columns by the origins' count.
    check_roll_scores(models[m], "model '" + printable_text(names[m]) + "'");
  }
  for (std::size_t m = 1; m < models.size(); ++m) {
    check_same_days(models[0], models[m], names[0], names[m]);
  }
  // Taken from the first model alone and used for every comparison, so the lag counts of all
  // models rest on the same spacing.
  const arma::uword origin_step = origin_step_of(models[0]);
  std::vector<comparison_row> rows;
  for (std::size_t m = 0; m < models.size(); ++m) {
    std::map<int32_t, score_difference> against_first;
    if (m > 0) {
      try {
        for (const score_difference& d : compare_log_scores(models[0], models[m], origin_step)) {
          against_first[d.step] = d;
        }
      } catch (const std::invalid_argument& e) {
        refuse("model '" + printable_text(names[m]) + "' against '" + printable_text(names[0]) +
               "': " + e.what());
      }
    }
    std::map<int32_t, std::vector<risk_backtest>> backtests = backtests_by_step(models[m]);
    for (const model_step_summary& s : summarize_scores(models[m])) {
      comparison_row row;
      row.model = m;
      row.scores = s;
      row.risk = std::move(backtests[s.step]);
      if (m == 0) {
        // The first model has nothing to be compared with; the NaN entries hold its place, and
        // comparison_table_csv writes those fields empty.
        row.against_first = {s.step, 0, not_a_number, not_a_number, not_a_number, not_a_number, 0};
      } else {
        // The step is present because paired_differences enters the days ahead of both tables.
        row.against_first = against_first.at(s.step);
      }
      rows.push_back(row);
    }
  }
  return rows;
}

std::vector<double> backtest_levels(const std::vector<comparison_row>& rows) {
  // The union over the models, sorted and without duplicates, so models with different levels
  // share one set of columns.
  std::set<double> levels;
  for (const comparison_row& row : rows) {
    for (const risk_backtest& b : row.risk) {
      levels.insert(b.level);
    }
  }
  return {levels.begin(), levels.end()};
}

namespace {

// The order must match what append_backtests writes: two counts, then nine numbers.
const char* const backtest_columns[] = {
    "var_days",       "hits",           "hit_rate",      "kupiec_lr", "kupiec_p", "independence_lr",
    "independence_p", "conditional_lr", "conditional_p", "z2",        "z2_p"};

// A row's backtest fields at each level, empty where it has no such level.
void append_backtests(std::string& out, const comparison_row& row,
                      const std::vector<double>& levels) {
  for (const double a : levels) {
    const auto b = std::find_if(row.risk.begin(), row.risk.end(),
                                [a](const risk_backtest& t) { return t.level == a; });
    if (b == row.risk.end()) {
      // A field is written with its comma in front, so 11 commas are 11 empty fields and later
      // levels stay under their names.
      out += std::string(std::size(backtest_columns), ',');
      continue;
    }
    out += ',' + std::to_string(b->days) + ',' + std::to_string(b->hits);
    for (const double v :
         {b->hit_rate, b->kupiec_lr, b->kupiec_p, b->independence_lr, b->independence_p,
          b->conditional_lr, b->conditional_p, b->z2, b->z2_p}) {
      out += ',';
      append_number(out, v);
    }
  }
}

}  // namespace

std::string comparison_table_csv(const std::vector<comparison_row>& rows,
                                 const std::vector<std::string>& names) {
  const std::vector<double> levels = backtest_levels(rows);
  std::string out =
      "model,step,scored,log_score_sum,crps_mean,coverage,log_score_diff,diff_se,dm_statistic,"
      "p_value";
  for (const double a : levels) {
    for (const char* column : backtest_columns) {
      out += std::string(",") + column + "_" + risk_level_text(a);
    }
  }
  out += '\n';
  for (const comparison_row& row : rows) {
    const model_step_summary& s = row.scores;
    out += csv_field(names.at(row.model));
    out += ',' + std::to_string(s.step) + ',' + std::to_string(s.scored);
    for (const double v : {s.log_score_sum, s.crps_mean, s.coverage}) {
      out += ',';
      append_number(out, v);
    }
    if (row.model == 0) {
      out += ",,,,";
    } else {
      const score_difference& d = row.against_first;
      for (const double v : {d.sum, d.sum_se, d.statistic, d.p_value}) {
        out += ',';
        append_number(out, v);
      }
    }
    append_backtests(out, row, levels);
    out += '\n';
  }
  return out;
}

std::string comparison_table_csv(const std::vector<roll_scores>& models,
                                 const std::vector<std::string>& names) {
  return comparison_table_csv(compare_models(models, names), names);
}

}  // namespace svmh
