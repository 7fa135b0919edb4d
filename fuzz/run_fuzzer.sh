#!/usr/bin/env bash
# Runs a fuzzer for a fixed time from a committed corpus, without writing into
# it; fails on any crash, sanitizer finding, leak or timeout. A unit may take
# up to 120 s before it counts as a hang: under the sanitizers the sampler's
# bounded phi guard (1e8 proposals) alone takes about 17 s.
#   run_fuzzer.sh FUZZER CORPUS SECONDS ARTIFACT_DIR
set -uo pipefail
fuzzer=$1 corpus=$2 seconds=$3 artifacts=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$fuzzer" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/$(basename "$fuzzer")-" "$work" "$corpus" 2>"$work/log"
status=$?
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$work/log"
if [ $status -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "$(basename "$fuzzer") failed; the input is in $artifacts: add it to $corpus" >&2
fi
exit $status
