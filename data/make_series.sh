#!/usr/bin/env bash
# Turns daily closing prices into the sampler's observation series.
#
#   data/make_series.sh [PRICES.csv [COLUMN]] > y.txt
#
# PRICES.csv has a header line and comma-separated columns; COLUMN (default
# DAX) names the price column, in any case. For each day after the first:
#   r_t = 100 * (log p_t - log p_{t-1})      percent log return
#   d_t = r_t - mean(r)                      demeaned
#   y_t = log(d_t^2 + c),  c = 0.001 * mean(d^2)
# The offset c keeps a zero demeaned return finite (log 0 is -inf, which the
# sampler refuses). It is a thousandth of the sample variance, so it moves a
# typical y_t by about 0.001 and puts a zero return near log(variance) - 6.9,
# inside the long left tail of the log chi-square(1) law of the model.
# Numbers are written with 17 significant digits, enough to read back exactly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prices=${1:-$here/eu_stock_indices_1991_1998.csv}
column=${2:-DAX}
awk -F, -v column="$column" '
  NR == 1 {
    for (i = 1; i <= NF; i++) if (tolower($i) == tolower(column)) col = i
    if (!col) { print "make_series: no column " column > "/dev/stderr"; bad = 1; exit 2 }
    next
  }
  {
    price = $col + 0
    if (price <= 0) { print "make_series: line " NR ": price " $col " is not positive" > "/dev/stderr"; bad = 1; exit 2 }
    if (n_prices++ > 0) { r[++n] = 100 * (log(price) - log(last)); sum += r[n] }
    last = price
  }
  END {
    if (bad) exit 2
    if (n < 2) { print "make_series: fewer than three prices" > "/dev/stderr"; exit 2 }
    mean = sum / n
    for (t = 1; t <= n; t++) { d[t] = r[t] - mean; ss += d[t] * d[t] }
    c = 0.001 * ss / n
    for (t = 1; t <= n; t++) printf "%.17g\n", log(d[t] * d[t] + c)
  }' "$prices"
