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
# Needs GNU parallel (Debian: parallel). SVMH names the tool (default:
# build/bin/svmh). No name reaches a shell: the folders, the series' names and
# the svmh options are handed to svmh as they are, whatever characters they hold.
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
mkdir -p -- "$out"
case $out in -*) out=./$out ;; esac

seed_of() { echo $(($(printf '%s' "$1" | cksum | cut -d' ' -f1) % 2147483648)); }

# The jobs' arguments, three a series (file, name, seed), NUL-separated so that
# a name may hold spaces, tabs, newlines or quotes; job k is the k-th series.
list=$(mktemp)
joblog=$(mktemp)
trap 'rm -f "$list" "$joblog"' EXIT
files=()
for file in "$in"/*.txt; do
  [ -e "$file" ] || continue
  case $file in -*) file=./$file ;; esac
  name=$(basename -- "$file" .txt)
  files+=("$file")
  printf '%s\0%s\0%s\0' "$file" "$name" "$(seed_of "$name")" >> "$list"
done
status=0
# -q: the command's words are quoted for the shell that parallel starts, as the
# replacement strings are.
parallel --will-cite -q -0 -N 3 -a "$list" -j "$jobs" --joblog "$joblog" --tagstring {2} \
  "$svmh" --quiet "$@" --seed {3} --params-out "$out/{2}.params.csv" \
  --paths-out "$out/{2}.paths.csv" {1} || status=$?
# The job log: one line a job, its sequence number first, its exit value in column 7.
failed=()
while IFS=$'\t' read -r seq _ _ _ _ _ exitval _; do
  [ "$seq" = Seq ] || [ "$exitval" = 0 ] || failed+=("${files[seq - 1]}")
done < "$joblog"
if [ ${#failed[@]} -gt 0 ]; then
  echo "svmh_folder.sh: ${#failed[@]} series failed (svmh's messages above):" >&2
  printf '  %s\n' "${failed[@]}" | sort >&2
  exit 1
fi
exit "$status"
