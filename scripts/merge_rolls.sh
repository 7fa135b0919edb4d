#!/usr/bin/env bash
# The tables of rolling forecasts that the shares of one run wrote
# (svmh --roll-share I/N ... --roll-out PART) made into the table the whole
# run writes on one machine, byte for byte: one header, the rows in the order
# of their origins and days ahead.
#   merge_rolls.sh OUT PART...
# Refuses parts whose headers differ, and a row (origin and day ahead) that
# two parts hold. OUT appears only once complete.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: merge_rolls.sh OUT PART..." >&2
  exit 2
fi
out=$1
shift
header=$(head -n 1 -- "$1")
case $header in
  origin,step,log_score,crps,pit,covered | origin,step,log_score,crps,pit,covered,date) ;;
  *)
    printf 'merge_rolls.sh: %s is not a table of rolling forecasts (its header is %q)\n' "$1" "$header" >&2
    exit 2
    ;;
esac
for part in "$@"; do
  if [ "$(head -n 1 -- "$part")" != "$header" ]; then
    printf 'merge_rolls.sh: %s has another header than %s\n' "$part" "$1" >&2
    exit 2
  fi
done
tmp=$(mktemp -- "$out.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
{
  printf '%s\n' "$header"
  for part in "$@"; do
    tail -n +2 -- "$part"
  done | LC_ALL=C sort -t, -k1,1n -k2,2n
} >"$tmp"
repeated=$(tail -n +2 -- "$tmp" | cut -d, -f1,2 | LC_ALL=C uniq -d | head -n 1)
if [ -n "$repeated" ]; then
  printf 'merge_rolls.sh: origin and day ahead %s are in more than one part\n' "$repeated" >&2
  exit 2
fi
mv -- "$tmp" "$out"
trap - EXIT
