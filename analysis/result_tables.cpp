/*
 * Summarises posterior draws as volatility and forecast tables and writes them as CSV text. Draws
 * of h are turned into annualised volatilities, exp(h/2) * sqrt(annualize), sorted, and read off
 * at fixed quantiles, one table row per time or forecast step. The overloads that take draws build
 * the table first and then pass it to the overload that formats it. An input with no draws gives
 * an empty table, whose CSV is the header alone.
 */
#include <svmh/result_tables.h>

#include <cmath>
#include <stdexcept>

#include <svmh/draws_csv.h>
#include <svmh/number_text.h>
#include <svmh/quantiles.h>
#include <svmh/shared_constants.h>

namespace svmh {

namespace {

void append_row(std::string& out, const std::string& first, const std::vector<double>& values) {
  out += first;
  for (double v : values) {
    out += ',';
    append_number(out, v);
  }
  out += '\n';
}

// Takes h by value, as it is overwritten in place and the caller's draws must stay as they are.
// With annualize 252 the scale is about 15.87, so h = 0 becomes a volatility of 15.87. The result
// is in ascending order, which quantile_of_sorted relies on.
std::vector<double> sorted_volatility(std::vector<double> h, double scale) {
  for (double& v : h) {
    v = std::exp(v / 2) * scale;
  }
  sort_values(h);
  return h;
}

// An empty x would give 0/0, a NaN; forecast_quantiles returns before this when there are no
// draws.
double mean_of(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) {
    sum += v;
  }
  return sum / static_cast<double>(x.size());
}

}  // namespace

void check_annualize(double annualize, const std::string& name) {
  const double low = shared_constant_value("annualize_min");
  const double high = shared_constant_value("annualize_max");
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!(annualize >= low && annualize <= high)) {
    throw std::invalid_argument(name + " is " + number_text(annualize) +
                                ", but must be the periods in a year, " + number_text(low) +
                                " to " + number_text(high));
  }
}

volatility_table volatility_quantiles(const std::vector<const arma::mat*>& path_draws,
                                      double annualize) {
  check_annualize(annualize, "annualize");
  const double scale = std::sqrt(annualize);
  const arma::uword T = path_draws.empty() ? 0 : path_draws[0]->n_cols;
  arma::uword rows = 0;
  for (const arma::mat* m : path_draws) {
    // Each chain is held to the first one's length, even a chain with no rows, because the loop
    // over t below reads column t of every matrix.
    if (m->n_cols != T) {
      throw std::invalid_argument("the chains' paths must have one length");
    }
    rows += m->n_rows;
  }
  volatility_table table;
  if (rows == 0) {
    return table;
  }
  std::vector<double> column;
  for (arma::uword t = 0; t < T; ++t) {
    column.clear();
    for (const arma::mat* m : path_draws) {
      // Armadillo stores matrices by column, so a chain's draws of time t are contiguous. All
      // chains are pooled here: two chains of 500 draws give 1000 values per time, and a longer
      // chain weighs more.
      column.insert(column.end(), m->colptr(t), m->colptr(t) + m->n_rows);
    }
    const std::vector<double> vol = sorted_volatility(column, scale);
    table.q05.push_back(quantile_of_sorted(vol, 0.05));
    table.q50.push_back(quantile_of_sorted(vol, 0.5));
    table.q95.push_back(quantile_of_sorted(vol, 0.95));
  }
  return table;
}

std::string volatility_table_csv(const volatility_table& table,
                                 const std::vector<std::string>& dates) {
  // Without a stored draw there is no row to date: the header alone.
  if (!dates.empty() && !table.q05.empty() && dates.size() != table.q05.size()) {
    throw std::invalid_argument("the volatility table has " + std::to_string(table.q05.size()) +
                                " times, but " + std::to_string(dates.size()) + " dates");
  }
  std::string out = dates.empty() ? "t" : "date";
  out += ",vol_q05,vol_q50,vol_q95\n";
  for (std::size_t t = 0; t < table.q05.size(); ++t) {
    // Times are numbered from 1, so index 0 is written as t = 1 when there are no dates. Dates go
    // through csv_field because they are free text.
    append_row(out, dates.empty() ? std::to_string(t + 1) : csv_field(dates[t]),
               {table.q05[t], table.q50[t], table.q95[t]});
  }
  return out;
}

std::string volatility_table_csv(const std::vector<const arma::mat*>& path_draws,
                                 const std::vector<std::string>& dates, double annualize) {
  return volatility_table_csv(volatility_quantiles(path_draws, annualize), dates);
}

forecast_table forecast_quantiles(const forecast_draws& forecast, double annualize) {
  check_annualize(annualize, "annualize");
  if (forecast.h.n_rows != forecast.returns.n_rows ||
      forecast.h.n_cols != forecast.returns.n_cols) {
    throw std::invalid_argument("the forecast's draws of h and of the returns must have one shape");
  }
  const double scale = std::sqrt(annualize);
  forecast_table table;
  if (forecast.h.n_rows == 0) {
    return table;
  }
  // Each column is one step ahead and each row one draw. Only the volatilities are annualised; the
  // return quantiles keep the units of the draws. The risk part of the table is not filled here.
  for (arma::uword j = 0; j < forecast.h.n_cols; ++j) {
    const std::vector<double> vol =
        sorted_volatility(arma::conv_to<std::vector<double>>::from(forecast.h.col(j)), scale);
    std::vector<double> r = arma::conv_to<std::vector<double>>::from(forecast.returns.col(j));
    sort_values(r);
    table.vol_mean.push_back(mean_of(vol));
    table.vol_q05.push_back(quantile_of_sorted(vol, 0.05));
    table.vol_q50.push_back(quantile_of_sorted(vol, 0.5));
    table.vol_q95.push_back(quantile_of_sorted(vol, 0.95));
    table.return_q05.push_back(quantile_of_sorted(r, 0.05));
    table.return_q95.push_back(quantile_of_sorted(r, 0.95));
  }
  return table;
}

std::string forecast_table_csv(const forecast_table& table) {
  std::string out = "step,vol_mean,vol_q05,vol_q50,vol_q95,return_q05,return_q95";
  // The first step alone decides whether there are risk columns and which levels head them. Every
  // later step must hold the same levels in the same order, as the rows are written without
  // comparing them; a step missing from table.risk makes at(j) throw.
  const bool risk = !table.risk.empty() && !table.risk.front().empty();
  if (risk) {
    for (const tail_risk& t : table.risk.front()) {
      out += ",var_" + risk_level_text(t.level) + ",es_" + risk_level_text(t.level);
    }
  }
  out += '\n';
  for (std::size_t j = 0; j < table.vol_mean.size(); ++j) {
    std::vector<double> row = {table.vol_mean[j], table.vol_q05[j],    table.vol_q50[j],
                               table.vol_q95[j],  table.return_q05[j], table.return_q95[j]};
    if (risk) {
      for (const tail_risk& t : table.risk.at(j)) {
        row.push_back(t.value_at_risk);
        row.push_back(t.expected_shortfall);
      }
    }
    append_row(out, std::to_string(j + 1), row);
  }
  return out;
}

// Appends one column to a finished CSV: the line starting at 0 is the header and gets the column's
// name, later lines get its value. "step,a\n1,2\n" becomes "step,a,conditional_on\n1,2,given
// regressors\n". Text after the last newline is dropped, so the input must end with one.
std::string conditional_forecast_csv(const std::string& csv) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end = csv.find('\n'); end != std::string::npos;
       start = end + 1, end = csv.find('\n', start)) {
    out +=
        csv.substr(start, end - start) + (start == 0 ? ",conditional_on\n" : ",given regressors\n");
  }
  return out;
}

std::string forecast_table_csv(const forecast_draws& forecast, double annualize) {
  return forecast_table_csv(forecast_quantiles(forecast, annualize));
}

// A horizon of 3 gives "h_T+1,h_T+2,h_T+3", with no newline; a horizon of 0 gives an empty string.
std::string forecast_header(arma::uword horizon) {
  std::string out;
  for (arma::uword j = 1; j <= horizon; ++j) {
    out += (j > 1 ? ",h_T+" : "h_T+") + std::to_string(j);
  }
  return out;
}

}  // namespace svmh
