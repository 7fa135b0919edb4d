#!/usr/bin/env bash
# Under a file-size limit (ulimit -f) a table or a picture too large for it
# is an error, and the earlier file of that name survives whole, with no
# temporary left beside it. Octave is not ended by SIGXFSZ.
# Usage: write_limits.sh MODULE_DIR
set -euo pipefail
module_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
run_octave() {
  octave-cli -q --no-init-file --no-site-file --eval "
    addpath('$module_dir');
    rand('seed', 1); randn('seed', 1);
    p = randn(40, 3) * 0.1 + [0.9 0 0.2];
    $1" 2>&1 | { grep -v 'preparing to exit' || true; }
}
# The earlier files: a small table and picture.
run_octave "svmh_vol_table(randn(20, 5), 'file', 'vol.csv'); svmh_plot(p, randn(40, 5), 'file', 'vol.png');"
cp vol.csv vol.csv.before
cp vol.png vol.png.before
# 3000 points give a table of about 200 KB, and the picture is about 90 KB.
out=$(ulimit -f 40; run_octave "
  for f = {@() svmh_vol_table(randn(20, 3000), 'file', 'vol.csv'), ...
           @() svmh_plot(p, randn(40, 3000), 'file', 'vol.png')}
    try
      f{1}();
      printf('written\n');
    catch e
      printf('%s: %s\n', e.identifier, e.message);
    end
  end
  printf('still running\n');")
echo "$out"
grep -q '^svmh:cannotWrite: svmh_vol_table: cannot write vol.csv: File too large$' <<<"$out"
grep -Eq '^svmh:(cannotWrite|plotFailed): svmh_plot: ' <<<"$out"
grep -q '^still running$' <<<"$out"
cmp vol.csv vol.csv.before
cmp vol.png vol.png.before
test "$(ls | sort | tr '\n' ' ')" = "vol.csv vol.csv.before vol.png vol.png.before "
