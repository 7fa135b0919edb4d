#!/usr/bin/env bash
# Runs svmh on every series (*.txt) in a folder with GNU parallel, one job per
# series, several at once. Each series gets a seed derived from its file name
# (the POSIX cksum of the name, modulo 2^31), so a rerun, with any number of
# jobs, gives the same draws.
#
#   scripts/svmh_folder.sh IN_DIR OUT_DIR [JOBS [svmh options...]]
#   scripts/svmh_folder.sh data/series results 8 --iter 20000 --burn 2000 --thin 10
#
# Writes OUT_DIR/NAME.params.csv and OUT_DIR/NAME.paths.csv for IN_DIR/NAME.txt.
# A series that fails does not stop the others: every good series is run, the
# failures (with svmh's message each) are listed at the end, and the exit
# status is 1 when any failed.
# Needs GNU parallel (Debian: parallel). The svmh options are passed as words;
# they must not need quoting. SVMH names the tool (default: build/bin/svmh).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: svmh_folder.sh IN_DIR OUT_DIR [JOBS [svmh options...]]" >&2
  exit 2
fi
in=$1
out=$2
jobs=${3:-$(nproc)}
shift $(($# < 3 ? $# : 3))
svmh=${SVMH:-$(cd "$(dirname "$0")/.." && pwd)/build/bin/svmh}
mkdir -p "$out"

seed_of() { echo $(($(printf '%s' "$1" | cksum | cut -d' ' -f1) % 2147483648)); }

joblog=$(mktemp)
trap 'rm -f "$joblog"' EXIT
status=0
for file in "$in"/*.txt; do
  name=$(basename "$file" .txt)
  printf '%s\t%s\t%s\n' "$file" "$name" "$(seed_of "$name")"
done | parallel --will-cite -j "$jobs" --colsep '\t' --joblog "$joblog" --tagstring {2} \
  "$svmh" --quiet "$@" --seed {3} --params-out "$out"/{2}.params.csv \
  --paths-out "$out"/{2}.paths.csv {1} || status=$?
# The job log: one line a job, its exit value in column 7, the command last.
failed=$(awk -F'\t' 'NR > 1 && $7 != 0 {n = split($9, w, " "); print w[n]}' "$joblog" | sort)
if [ -n "$failed" ]; then
  echo "svmh_folder.sh: $(echo "$failed" | wc -l) series failed (svmh's messages above):" >&2
  echo "$failed" | sed 's/^/  /' >&2
  exit 1
fi
exit "$status"
