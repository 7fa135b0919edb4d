#!/usr/bin/env bash
# svmh_many on several workers: the workers' rulers, which would run into each
# other, are not shown; one line counts the chains done. One after another,
# each chain's ruler is shown whole.
#   many_progress.sh MODULE_DIR SERIES_FILE
set -euo pipefail
module_dir=$1
series=$2
run() {
  octave-cli -q --no-init-file --no-site-file --eval "addpath('$module_dir'); y = load('$series'); y = y(1:300); r = svmh_many(y, svmh_settings(y), 2000, 0, 10, 1:3, 'workers', $1); assert(all([r.ok]));" 2>&1
}
parallel=$(run 3)
if [[ $parallel == *"MCMC"* || $parallel == *"|---"* ]]; then
  printf 'a worker ruler was shown:\n%s\n' "$parallel" >&2
  exit 1
fi
if [[ $parallel != "svmh_many: 3 chains on 3 workers"$'\n'*"3/3 calculations done"* ]]; then
  printf 'no combined progress line:\n%s\n' "$parallel" >&2
  exit 1
fi
serial=$(run 1)
rulers=$(grep -c 'MCMC Loops Start Here' <<<"$serial" || true)
if [ "$rulers" != 3 ]; then
  printf 'expected three whole rulers one after another:\n%s\n' "$serial" >&2
  exit 1
fi
echo "workers: one progress line; one after another: three whole rulers"
