#ifndef SVMH_SCORE_COMPARISON_H
#define SVMH_SCORE_COMPARISON_H

// Rolling forecasts of two or more models on the same origins, compared by
// their scores: per model the sums and means, per model against the first
// the difference of the log scores with its standard error from the
// per-origin differences (a Diebold-Mariano statistic, its variance HAC for
// forecasts whose days overlap); and the uniformity of PIT values.

#include <cstdint>
#include <string>
#include <vector>

#include <armadillo>

#include <svmh/risk_backtests.h>

namespace svmh {

// The rows of a table of rolling forecasts: one an origin and day ahead, in
// the order of the origins, then of the days.
// Where the roll wrote risk columns: the realised value of each row and, a
// level each, its forecast's var, es and tail_sd and the hit (1 when the
// realised value is at or below the var), all NaN on a missing day.
struct risk_columns {
  double level = 0;
  std::vector<double> var, es, tail_sd, hit;  // one a row
};

struct roll_scores {
  std::vector<arma::uword> origin;  // the fit's last day, 1-based
  std::vector<int32_t> step;        // the day ahead, from 1
  std::vector<double> log_score, crps, pit, covered;
  std::vector<std::string> date;   // the scored day's date, where the series has dates
  std::vector<double> realised;    // one a row where `risk` has a level, else none
  std::vector<risk_columns> risk;  // the levels increasing; none in a roll without risk columns
};

// One model's scores on one day ahead, over the rows with a score (not NaN);
// crps_mean and coverage are NaN for a day ahead with no scored row.
struct model_step_summary {
  int32_t step = 0;
  std::size_t scored = 0;  // rows with a log score
  double log_score_sum = 0;
  double crps_mean = 0;
  double coverage = 0;  // share of the scored rows that the band covered
};

// Model b against model a on one day ahead, over the origins both scored:
// d_o = log_score_b - log_score_a.
// With fewer than two origins sum_se, statistic and p_value are NaN; when
// the differences do not vary (the long-run variance is 0) sum_se is 0 and
// statistic and p_value are NaN, not an infinite statistic.
struct score_difference {
  int32_t step = 0;
  std::size_t origins = 0;
  double sum = 0;        // sum of d_o: > 0 favours b
  double sum_se = 0;     // its standard error, sqrt(n * long-run variance of d)
  double statistic = 0;  // mean(d) / sqrt(long-run variance / n)
  double p_value = 0;    // two-sided, standard normal
  int32_t hac_lags = 0;  // Bartlett (Newey-West) lags of the long-run variance
};

// Per day ahead found in the table, in increasing order.
[[nodiscard]] std::vector<model_step_summary> summarize_scores(const roll_scores& s);

// The differences of b against a, per day ahead found in either table (in
// increasing order), on the origins where both have a finite log score. The
// long-run variance of d counts the overlap of forecasts j days ahead made
// `origin_step` days apart: L = ceil(j / origin_step) - 1 Bartlett lags (none
// for one day ahead), gamma_0 + 2 sum_l (1 - l/(L+1)) gamma_l, each
// autocovariance with the divisor n. gamma_l pairs the origins l *
// origin_step apart, so an origin left out (not scored by both) is a gap,
// and its neighbours are not taken for adjacent forecasts. Should that sum
// not be positive, the variance without lags is used and hac_lags is 0.
// Throws std::invalid_argument for an origin_step < 1, for tables that share
// no origin, or for a table whose vectors differ in length.
[[nodiscard]] std::vector<score_difference> compare_log_scores(const roll_scores& a,
                                                               const roll_scores& b,
                                                               arma::uword origin_step);

// b's log score less a's on day `step` ahead, summed over the origins both
// scored, in the origins' order: what the plots of a comparison draw. Empty
// where they share none. Throws std::invalid_argument for columns of
// different lengths.
struct cumulative_difference {
  std::vector<arma::uword> origins;
  std::vector<double> sum;  // the sum up to and including each origin
};
[[nodiscard]] cumulative_difference cumulative_log_score_difference(const roll_scores& a,
                                                                    const roll_scores& b,
                                                                    int32_t step);

// The smallest gap between two origins of the table, 1 when there is one origin.
[[nodiscard]] arma::uword origin_step_of(const roll_scores& s);

// The Kolmogorov-Smirnov test of PIT values (NaN left out) against the
// uniform law on [0, 1]: D = sup |F_n - u|, and the p-value Q(lambda) at
// lambda = (sqrt(n) + 0.12 + 0.11 / sqrt(n)) D. Without a value, statistic
// and p_value are NaN. Throws std::invalid_argument for a value outside [0, 1].
struct uniformity_test {
  std::size_t n = 0;
  double statistic = 0;  // sup |F_n - F|
  double p_value = 0;    // the asymptotic Kolmogorov law, with Stephens' small-sample correction
};
[[nodiscard]] uniformity_test pit_uniformity(const std::vector<double>& pit);

// The asymptotic Kolmogorov law's upper tail, Q(lambda) = P(K > lambda) =
// 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 lambda^2), within [0, 1]; 1 for lambda <= 0.
[[nodiscard]] double kolmogorov_tail(double lambda);

// A table of rolling forecasts as the roll writer writes it (roll_table_csv
// in rolling.h): the header origin,step,log_score,crps,pit,covered,
// optionally the risk columns (,realised and for each level A, increasing in
// (0, 0.5), ,var_A,es_A,tail_sd_A,hit_A) and optionally ,date, then rows of as many fields, split
// as split_csv_fields splits every CSV line (a date with a comma or a quote in double quotes, a
// quote doubled; space around a field dropped). Rows go by origin, then by
// step, each once; origin and step are whole numbers from 1; a row's four
// scores are all NaN (a missing day) or numbers with pit in [0, 1], crps >= 0
// and covered 0 or 1; a row's risk fields are all NaN (a missing day, whose
// scores are NaN) or numbers: the realised value, var and es finite with es
// <= var, tail_sd >= 0, and hit 1 exactly when the realised value is at or
// below the var. `name` is for the messages, which give the line.
// Throws std::invalid_argument with a one-line reason for a header or row
// that is not of that form, or for a table with no row.
[[nodiscard]] roll_scores parse_roll_table(const std::string& text, const std::string& name);

// The tables of the shares of one roll (--roll-share I/N) as the one table
// the whole run writes: one header, the rows in the order of their origins
// and days ahead, each row's text as its part holds it, each line ended by a
// newline (a part's last line need not be). Each part is read as
// parse_roll_table reads it; `names` name them in the messages. Throws
// std::invalid_argument for a part it refuses, parts whose headers differ,
// and an origin and day ahead that two parts hold.
[[nodiscard]] std::string merge_roll_tables(const std::vector<std::string>& texts,
                                            const std::vector<std::string>& names);

// The rule of a roll table's rows (that of parse_roll_table) for scores
// made or read elsewhere: columns of one length (dates none or one a row),
// a row at least, each row's place and scores as parse_roll_table demands.
// Throws std::invalid_argument naming `name` and the row.
void check_roll_scores(const roll_scores& s, const std::string& name);

// Where both tables have dates, each origin and day ahead that both score
// must be the same day in both: origin numbers count the days of each
// table's own series. Throws std::invalid_argument naming the first that is
// not.
void check_same_days(const roll_scores& a, const roll_scores& b, const std::string& a_name,
                     const std::string& b_name);

// One row of a comparison: a model on one day ahead, and against the first
// model (for the first itself: origins 0, the rest NaN).
struct comparison_row {
  std::size_t model = 0;  // its place among the models, from 0
  model_step_summary scores;
  score_difference against_first;
  // The model's backtests on this day ahead, one a level of its risk
  // columns (none for a roll without them): backtest_risk over its rows of
  // this day ahead in the origins' order.
  std::vector<risk_backtest> risk;
};

// The comparison of the models, each against the first, a row a model and
// day ahead: the models in their order, each's days ahead increasing; the
// origins' step is origin_step_of the first table. `names` one a model, for
// the messages. Throws std::invalid_argument for fewer than two models, a
// name missing, a model whose rows break the rule of check_roll_scores, one
// whose days differ from the first's (check_same_days), or one that shares
// no origin with the first.
[[nodiscard]] std::vector<comparison_row> compare_models(const std::vector<roll_scores>& models,
                                                         const std::vector<std::string>& names);

// The comparison as a CSV table, a row a model and day ahead: model, step,
// scored, log_score_sum, crps_mean, coverage, then against the first model
// log_score_diff, diff_se, dm_statistic, p_value (empty for the first); then,
// where some model has risk columns, for each level A of any model (in
// increasing order) var_days_A, hits_A, hit_rate_A, kupiec_lr_A, kupiec_p_A,
// independence_lr_A, independence_p_A, conditional_lr_A, conditional_p_A,
// z2_A, z2_p_A (empty for a model without that level).
// `names` one a model, each written as a CSV field (quoted when it needs to
// be). Numbers as number_text writes them (shortest round-trip form; nan for
// a NaN). Throws std::invalid_argument as compare_models does.
// The levels of the rows' backtests, of every model, increasing.
[[nodiscard]] std::vector<double> backtest_levels(const std::vector<comparison_row>& rows);

[[nodiscard]] std::string comparison_table_csv(const std::vector<roll_scores>& models,
                                               const std::vector<std::string>& names);
[[nodiscard]] std::string comparison_table_csv(const std::vector<comparison_row>& rows,
                                               const std::vector<std::string>& names);

}  // namespace svmh

#endif
