#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a small program of
# someone else's against it with find_package(svmh) and Armadillo's own
# library, and checks that Armadillo's linear algebra works beside svmh, that
# its draws are the tool's, bit for bit, and that its summary, made by the
# installed analysis library, is the tool's.
#   consumer_test.sh BUILD_DIR CONSUMER_SOURCE_DIR SERIES_FILE
set -euo pipefail
build=$1
consumer=$2
series=$3
tmp=$(mktemp -d /tmp/svmh_consumer_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
head -200 "$series" >"$tmp/y.txt"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -f "$tmp/prefix/include/svmh/sampler.h"
test -f "$tmp/prefix/include/svmh/draws_summary.h"
test -x "$tmp/prefix/bin/svmh"
# The streams are Boost's: the sampler's own header, never installed.
if grep -rl boost "$tmp/prefix/include/svmh" || test -e "$tmp/prefix/include/svmh/streams.h"; then
  echo "consumer_test: an installed header exposes Boost" >&2
  exit 1
fi
if grep -rE 'ARMA_DONT_USE|ARMA_PRINT_EXCEPTIONS|BOOST_DISABLE_ASSERTS|Boost::|dependency\(Boost' \
  "$tmp/prefix/lib/cmake/svmh"; then
  echo "consumer_test: the installed package imposes the build's definitions or Boost" >&2
  exit 1
fi
cmake -S "$consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/consumer" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; exit 1; }
"$tmp/consumer/consumer" "$tmp/y.txt" "$tmp/consumer.csv" >"$tmp/consumer.txt"
"$tmp/prefix/bin/svmh" --quiet --iter 300 --burn 100 --thin 2 --seed 3 --mu-init -0.5 --summary \
  --params-out "$tmp/tool.csv" "$tmp/y.txt" >"$tmp/tool.txt" 2>/dev/null
test "$(head -1 "$tmp/consumer.txt")" = "arma::solve: 0.1 0.6"
tail -n +2 "$tmp/consumer.txt" | cmp - "$tmp/tool.txt"
cmp "$tmp/consumer.csv" "$tmp/tool.csv"
# The installed Octave folder works from addpath alone.
if [ -f "$tmp/prefix/lib/svmh/octave/svmh.mex" ]; then
  octave-cli -q --no-init-file --no-site-file --eval "addpath('$tmp/prefix/lib/svmh/octave'); \
    y = load('$tmp/y.txt'); s = svmh_settings('mu_init', -0.5); p = evalc('q = svmh(y, s, 300, 100, 2, 3);'); \
    printf('%.17g\n', q(end, :));" 2>/dev/null >"$tmp/octave.txt"
  tail -1 "$tmp/tool.csv" | awk -F, '{ printf "%.17g\n%.17g\n%.17g\n", $1, $2, $3 }' |
    cmp - "$tmp/octave.txt"
fi
echo "consumer_test: built against the installed svmh beside Armadillo's solve; its 100 draws and their summary equal the tool's, and the installed module's draws too"
