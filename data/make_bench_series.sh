#!/usr/bin/env bash
# Writes the simulated observation series the kernels' efficiency is measured
# on, drawn by svmh_simulate_returns (h_0 from the stationary law, mean 0, no
# missing day) and turned into y_t = log(r_t^2), so k = 1:
#
#   data/make_bench_series.sh BUILD_DIR [OUT_DIR (default data/)]
#
# sim_t1000_phi098_y.txt: T = 1000, phi 0.98, mu -1, sigma 0.2, normal errors
#   (seed 2501).
# sim_t2000_t4_y.txt: T = 2000, phi 0.97, mu -0.3, sigma 0.15, Student-t
#   errors with 4 degrees of freedom scaled to unit variance (seed 2502).
# Numbers are written with 17 significant digits, enough to read back exactly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
simulate=${1:?give the build folder}/bin/svmh_simulate_returns
out=${2:-$here}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
to_y() {
  awk -F, 'NR > 1 {
    if ($2 == "" || $2 + 0 == 0) { print "make_bench_series: day " $1 " has no log square" > "/dev/stderr"; exit 2 }
    printf "%.17g\n", log($2 * $2)
  }' "$1"
}
"$simulate" --T 1000 --seed 2501 --phi 0.98 --mu -1 --sigma 0.2 --out "$scratch/a.csv"
to_y "$scratch/a.csv" >"$out/sim_t1000_phi098_y.txt"
"$simulate" --T 2000 --seed 2502 --phi 0.97 --mu -0.3 --sigma 0.15 --nu 4 --out "$scratch/d.csv"
to_y "$scratch/d.csv" >"$out/sim_t2000_t4_y.txt"
