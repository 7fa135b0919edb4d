#!/usr/bin/env bash
# The library and the tool build with the default options while GoogleTest
# and Google Benchmark cannot be found: neither is needed for them.
#   standalone_build_test.sh SOURCE_DIR
set -euo pipefail
source=$1
tmp=$(mktemp -d /tmp/svmh_standalone_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$source" -B "$tmp" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$tmp/configure.log" ||
  { cat "$tmp/configure.log" >&2; exit 1; }
cmake --build "$tmp" -j 4 --target svmh svmh_sampler >/dev/null
"$tmp/bin/svmh" --version
