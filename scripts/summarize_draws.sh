#!/usr/bin/env bash
# Mean, standard deviation and 5/50/95% quantiles of each column of a draws CSV.
#   scripts/summarize_draws.sh params.csv
set -euo pipefail
file=$1
n_cols=$(head -n 1 "$file" | awk -F, '{print NF}')
printf '%-8s %6s %10s %10s %10s %10s %10s\n' name draws mean sd q05 q50 q95
for c in $(seq 1 "$n_cols"); do
  name=$(head -n 1 "$file" | cut -d, -f"$c")
  tail -n +2 "$file" | cut -d, -f"$c" | sort -g | awk -v name="$name" '
    { x[NR] = $1; s += $1; ss += $1 * $1 }
    function q(p,  i) { i = int(p * (NR - 1)) + 1; return x[i] }
    END {
      if (NR == 0) { printf "%-8s %6d\n", name, 0; exit }
      m = s / NR; v = (NR > 1) ? (ss - NR * m * m) / (NR - 1) : 0; if (v < 0) v = 0
      printf "%-8s %6d %10.4f %10.4f %10.4f %10.4f %10.4f\n", name, NR, m, sqrt(v), q(0.05), q(0.5), q(0.95)
    }'
done
