#!/usr/bin/env bash
# svmh_roll on the library's threads: the origins done are shown as they end,
# a line each where the output is not a terminal, in the library's words,
# long before the roll's end (minutes away); and Ctrl-C then ends the call
# as the host's interrupt (no try/catch around it sees an error, nothing
# after it runs), within seconds, the threads' origins stopped.
#   roll_interrupt.sh MODULE_DIR
set -euo pipefail
module_dir=$1
out=$(mktemp)
home=$(mktemp -d)
trap 'rm -rf "$out" "$home"' EXIT
HOME=$home octave-cli -q --no-init-file --no-site-file --eval "addpath('$module_dir');
  r = (1 + 0.6 * sin((1:400)' / 9)) .* sin(2.3 * (1:400)');
  try
    svmh_roll(r, 'from', 200, 'threads', 2, 'iter', 60000, 'burn', 0, 'thin', 60);
  catch err
    printf('caught %s: %s\n', err.identifier, err.message);
  end
  disp('after the call');" >"$out" 2>&1 &
pid=$!
for _ in $(seq 600); do
  if grep -q 'origins done ' "$out"; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q 'origins done ' "$out"; then
  kill -KILL "$pid" 2>/dev/null || true
  printf 'no progress arrived within a minute:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
kill -INT "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  printf 'the roll went on 30 s after Ctrl-C:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
if grep -q -e 'caught' -e 'after the call' "$out"; then
  printf 'the interrupt became an error, or the script went on:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
first=$(grep -m1 '^svmh_roll: ' "$out" || true)
if [ "$first" != "svmh_roll: 200 origins, 2 at a time" ]; then
  printf 'the roll did not say what it runs:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
if ! grep -Eq '^svmh_roll: origins done [0-9]+/200, about [0-9.]+ (s|min|h) left$' "$out" ||
   grep -q $'\r' "$out" || grep -q 'origins done 200/200' "$out"; then
  printf 'not a line for each origin done, before the end:\n%s\n' "$(cat "$out")" >&2
  exit 1
fi
echo "roll_interrupt: progress was live and Ctrl-C ended the call (status $status)"
