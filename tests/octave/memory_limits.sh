#!/usr/bin/env bash
# Under an address-space limit (ulimit -v) the module refuses, at once and as
# svmh:outOfMemory, a call whose outputs fit once but not twice: Octave copies
# them on return. A small call still runs under the same limit.
# Usage: memory_limits.sh MODULE_DIR SERIES
set -euo pipefail
module_dir=$1
series=$2
# 20000 draws of 1859 points are 297 MB of paths; the limit leaves room for
# Octave itself and one copy of them, not for two.
ulimit -v 650000
out=$(octave-cli -q --no-init-file --no-site-file --eval "
  addpath('$module_dir'); y = load('$series'); s = svmh_settings(y);
  tic;
  try
    [p, h] = svmh(y, s, 20000, 0, 1, 1);
    printf('ran\n');
  catch e
    printf('%s after %.1f s\n', e.identifier, toc);
  end
  [p, h] = svmh(y(1:100), s, 50, 0, 1, 1);
  printf('small call: %d x %d\n', rows(h), columns(h));" 2>&1 | grep -v 'preparing to exit')
echo "$out"
grep -Eq '^svmh:outOfMemory after 0\.[0-9] s$' <<<"$out"
grep -q '^small call: 50 x 100$' <<<"$out"
