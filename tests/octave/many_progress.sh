#!/usr/bin/env bash
# svmh_many on several workers: the workers' rulers, which would run into each
# other, are not shown; the chains done are counted with the time left (none
# once all are done), and where the output is not a terminal (here, captured)
# each count is a line of its own, with no carriage return. One after
# another, each chain's ruler is shown whole.
#   many_progress.sh MODULE_DIR SERIES_FILE
set -euo pipefail
module_dir=$1
series=$2
run() {
  octave-cli -q --no-init-file --no-site-file --eval "addpath('$module_dir'); y = load('$series'); y = y(1:300); r = svmh_many(y, svmh_settings(y), 2000, 0, 10, 1:3, 'workers', $1); assert(all([r.ok]));" 2>&1
}
# A run that fails shows what it printed (a bare exit under set -e would not).
checked_run() {
  local out
  if ! out=$("$@"); then
    printf 'failed: %s\n%s\n' "$*" "$out" >&2
    exit 1
  fi
  printf '%s' "$out"
}
parallel=$(checked_run run 3)
if [[ $parallel == *"MCMC"* || $parallel == *"|---"* ]]; then
  printf 'a worker ruler was shown:\n%s\n' "$parallel" >&2
  exit 1
fi
counts=$(grep 'chains done' <<<"$parallel" | sed -E 's/, about [0-9]+ s left$/, about N s left/' || true)
expected=$'svmh_many: 1/3 chains done, about N s left\nsvmh_many: 2/3 chains done, about N s left\nsvmh_many: 3/3 chains done'
if [[ $parallel != "svmh_many: 3 chains on 3 workers"$'\n'* || $counts != "$expected" || $parallel == *$'\r'* ]]; then
  printf 'not a line for each chain done:\n%q\n' "$parallel" >&2
  exit 1
fi
# On a terminal (a pseudo-terminal from script(1)) the count is redrawn on one line.
if command -v script >/dev/null; then
  export -f run
  export module_dir series
  # script(1) runs its command in $SHELL, which may not be bash (or be unset),
  # and only bash sees the exported function.
  on_tty=$(SHELL=$BASH checked_run script -qec 'run 3' /dev/null)
  redrawn=$'\r''svmh_many: 2/3 chains done, about [0-9]+ s left'$'\e''\[K'$'\r''svmh_many: 3/3 chains done'$'\e''\[K'
  if ! [[ $on_tty =~ $redrawn ]]; then
    printf 'on a terminal the count is not redrawn on one line:\n%q\n' "$on_tty" >&2
    exit 1
  fi
fi
serial=$(checked_run run 1)
rulers=$(grep -c 'MCMC Loops Start Here' <<<"$serial" || true)
if [ "$rulers" != 3 ]; then
  printf 'expected three whole rulers one after another:\n%s\n' "$serial" >&2
  exit 1
fi
echo "workers: a line for each chain done; one after another: three whole rulers"
