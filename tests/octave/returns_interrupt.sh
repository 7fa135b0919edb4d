#!/usr/bin/env bash
# Ctrl-C stops a chain of the model on the returns as it stops svmh: once the
# fit's first progress line is out, SIGINT ends the call, as the host's
# interrupt (no try/catch around it sees an error, nothing after it runs),
# long before the run's end (minutes away).
#   returns_interrupt.sh MODULE_DIR
set -euo pipefail
module_dir=$1
out=$(mktemp)
home=$(mktemp -d)
trap 'rm -rf "$out" "$home"' EXIT
HOME=$home octave-cli -q --no-init-file --no-site-file --eval "addpath('$module_dir');
  r = 0.8 * sin(1:400)'; r(5) = NaN;
  try
    svmh_fit(r, 'tails', 't', 'mean', 'ar1', 'iter', 50000000, 'burn', 0, 'thin', 1000);
  catch err
    printf('caught %s: %s\n', err.identifier, err.message);
  end
  disp('after the call');" >"$out" 2>&1 &
pid=$!
for _ in $(seq 600); do
  # not a terminal: the first report's line, then none before a quarter of the run
  if grep -q '^svmh_fit: iterations done ' "$out"; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
kill -INT "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  printf 'the call went on 30 s after Ctrl-C:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
if grep -q -e 'caught' -e 'after the call' "$out"; then
  printf 'the interrupt became an error, or the script went on:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
grep -q 'iterations done' "$out" || { printf 'the chain never started:\n%s\n' "$(cat "$out")" >&2; exit 1; }
echo "returns_interrupt: Ctrl-C ended the call (status $status)"
