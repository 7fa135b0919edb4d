#!/usr/bin/env bash
# The demo on the bundled real data: daily DAX closes 1991-1998 -> returns ->
# settings by name -> a run with live progress -> the summary table -> the
# volatility plot, whose path it prints. Installs and builds what is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install_deps.sh"
"$top/scripts/build.sh" >/dev/null
out="$top/build/example"
mkdir -p "$out"
# The folders reach Octave through the environment, never inside its code.
SVMH_TOP=$top SVMH_OUT=$out octave-cli -q --no-init-file --no-site-file --eval \
  "top = getenv('SVMH_TOP'); addpath(fullfile(top, 'build', 'mex')); svmh_demo(fullfile(top, 'data', 'eu_stock_indices_1991_1998.csv'), getenv('SVMH_OUT'));"
