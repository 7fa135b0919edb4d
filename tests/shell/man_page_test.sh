#!/usr/bin/env bash
# The man page made from svmh --help: built by its target, rendered by
# man -l, it holds every heading of --help's groups (as subsections), an
# option of each, the examples and the version.
#   man_page_test.sh SVMH BUILD_DIR MAN_PAGE   (MAN_PAGE empty: no help2man)
set -euo pipefail
svmh=$1 build=$2 page=$3
if [ -z "$page" ]; then
  echo "help2man was not found when the build was configured: no man page to check"
  exit 77
fi
cmake --build "$build" --target svmh_man > /dev/null
shown=$(MANWIDTH=100 man -l "$page" 2>&1)
fail() { echo "$1"; echo "$shown"; exit 1; }
# The headings: lines of --help at its left edge that end in ':' and are
# followed by an indented line, a group's options.
headings=$("$svmh" --help | awk 'NR > 1 && prev ~ /^[A-Z][^ ].*:$/ && /^  / { print prev } { prev = $0 }' | grep -vx 'Examples:')
[ "$(printf '%s\n' "$headings" | grep -c .)" -ge 8 ] || fail "too few headings in --help: $headings"
while IFS= read -r heading; do
  grep -qxF "   $heading" <<<"$shown" || fail "the man page lacks the subsection '$heading'"
done <<<"$headings"
for words in "--prices" "--compare-out FILE" "--roll-from T0" "--nu-rate X" "EXAMPLES" \
  "$ svmh --summary --params-out draws.csv data/dax_y.txt" "svmh $("$svmh" --version | cut -d' ' -f2)"; do
  grep -qF -- "$words" <<<"$shown" || fail "the man page lacks '$words'"
done
echo "the man page renders $(printf '%s\n' "$headings" | grep -c .) groups"
