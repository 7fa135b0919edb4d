#!/usr/bin/env bash
# A batch run that plots ends quietly, also where Octave cannot save its
# command history (a home without ~/.local/share/octave, as on a fresh
# account): no "error: ... while preparing to exit" on stderr, for a plot,
# the QQ plot and the demo, and nothing else on stderr either.
#   quiet_exit.sh MODULE_DIR PRICES_FILE
set -euo pipefail
module_dir=$1
prices=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir "$home/out"
check() {
  local what=$1 code=$2 err status=0
  err=$(HOME=$home SVMH_MODULE=$module_dir SVMH_PRICES=$prices SVMH_OUT=$home/out \
    octave-cli -q --no-init-file --no-site-file --eval "addpath(getenv('SVMH_MODULE')); $code" 2>&1 >/dev/null) || status=$?
  if [ -n "$err" ] || [ "$status" != 0 ]; then
    printf '%s ended with status %s and wrote to stderr:\n%s\n' "$what" "$status" "$err" >&2
    exit 1
  fi
}
check "a plot" "[p, h] = svmh(sin(1:80)', svmh_settings(sin(1:80)'), 200, 50, 2, 1); svmh_plot(p, h, 'file', fullfile(getenv('SVMH_OUT'), 'v.png'));"
check "the QQ plot" "fit = svmh_fit(sin(1:80)', 'iter', 200, 'burn', 50, 'thin', 2, 'quiet', true); svmh_residuals(fit, 'file', fullfile(getenv('SVMH_OUT'), 'qq.svg'));"
check "the demo" "svmh_demo(getenv('SVMH_PRICES'), getenv('SVMH_OUT'));"
[ -s "$home/out/dax_volatility.png" ] || { echo "the demo wrote no plot" >&2; exit 1; }
[ ! -e "$home/.local" ] || { echo "the run made a folder in the home" >&2; exit 1; }
echo "plots and the demo end without a word on stderr"
