#!/usr/bin/env bash
# The progress text of a call reaches Octave's console live and in order: the
# first mark arrives long before the end message of a run of several seconds
# (a run long enough that it lasts over a second on a fast machine).
#   progress_live.sh MODULE_DIR SERIES_FILE
set -euo pipefail
module_dir=$1
series=$2
start=$(date +%s.%N)
first_mark="" end_message="" text=""
while IFS= read -r -d '' -N 1 c; do
  text+=$c
  now=$(date +%s.%N)
  # The first bar after the start message is the mark of iteration 1.
  if [ -z "$first_mark" ] && [[ $text == *"Start Here! "$'\n'"|" ]]; then first_mark=$now; fi
  if [ -z "$end_message" ] && [[ $text == *"Done for MCMC Loop "$'\n' ]]; then end_message=$now; fi
done < <(octave-cli -q --no-init-file --no-site-file --eval "addpath('$module_dir'); y = load('$series'); svmh(y, svmh_settings(), 80000, 0, 100, 1);" 2>/dev/null)

ruler='|------------|-----------|------------|----------|'
marks="|$(printf -- '-%.0s' $(seq 48))|"
expected="$ruler"$'\n'" MCMC Loops Start Here! "$'\n'"$marks"$'\n'" Done for MCMC Loop "$'\n'
if [ "$text" != "$expected" ]; then
  printf 'progress text differs:\n%s\n--- expected:\n%s\n' "$text" "$expected" >&2
  exit 1
fi
read -r lead lag < <(awk -v s="$start" -v f="$first_mark" -v e="$end_message" \
  'BEGIN { printf "%.2f %.2f\n", f - s, e - f }')
echo "first mark ${lead} s after start; end message ${lag} s later"
if awk -v lag="$lag" 'BEGIN { exit !(lag < 1.0) }'; then
  echo "the marks did not arrive live" >&2
  exit 1
fi
echo "progress_live: passed"
