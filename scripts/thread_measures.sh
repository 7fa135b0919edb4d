#!/usr/bin/env bash
# Whole runs of one block-kernel chain on 1 and on 8 threads, at T = 10^3,
# 10^4 and 10^5 (y_t = log r_t^2 of returns drawn by svmh_simulate_returns:
# phi 0.98, mu -1, sigma 0.2), each the best of two, with the iterations
# chosen so that every run samples 10^8 points:
#
#   scripts/thread_measures.sh [BUILD_DIR (default build)]
#
# Prints, for each T, the seconds on 1 and on 8 threads and the speed-up; the
# draws on both are the same bytes (checked here too).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
seconds() {
  local best=""
  for _ in 1 2; do
    local start end
    start=$(date +%s.%N)
    "$build/bin/svmh" "$@"
    end=$(date +%s.%N)
    best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}
for T in 1000 10000 100000; do
  "$build/bin/svmh_simulate_returns" --T "$T" --seed 2601 --phi 0.98 --mu -1 --sigma 0.2 \
    --out "$scratch/r$T.csv"
  awk -F, 'NR > 1 { printf "%.17g\n", log($2 * $2) }' "$scratch/r$T.csv" >"$scratch/y$T.txt"
  iterations=$((100000000 / T))
  common=(--quiet --kernel block --iter "$iterations" --burn 0 --thin 10)
  one=$(seconds "${common[@]}" --threads 1 --params-out "$scratch/p1.csv" "$scratch/y$T.txt")
  eight=$(seconds "${common[@]}" --threads 8 --params-out "$scratch/p8.csv" "$scratch/y$T.txt")
  cmp -s "$scratch/p1.csv" "$scratch/p8.csv" || { echo "thread_measures: draws differ at T = $T" >&2; exit 1; }
  awk -v T="$T" -v a="$one" -v b="$eight" \
    'BEGIN { printf "T = %-6d 1 thread %6.2f s, 8 threads %6.2f s: %.1f x faster\n", T, a, b, a / b }'
done
