#!/usr/bin/env bash
# The README's figure of Octave's chains side by side: svmh_fit on the DAX's
# prices with t errors, four chains of the default run, once in the library's
# threads and once one chain after another ('threads', 1); the draws are the
# same bits. Run after the README's commands; it prints both times.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
module_dir=$top/build/mex
prices=$top/data/eu_stock_indices_1991_1998.csv
# The paths reach Octave as data (the environment), never as code.
SVMH_TOP=$top SVMH_MODULES=$module_dir SVMH_PRICES=$prices \
  octave-cli -q --no-init-file --no-site-file --eval '
  addpath(fullfile(getenv("SVMH_TOP"), "octave"));
  addpath(getenv("SVMH_MODULES"));
  d = dlmread(getenv("SVMH_PRICES"), ",", 1, 0);
  p = d(:, 2);
  tic; a = svmh_fit(p, "input", "prices", "tails", "t", "chains", 4, "quiet", true); side = toc;
  tic; b = svmh_fit(p, "input", "prices", "tails", "t", "chains", 4, "quiet", true, "threads", 1); one = toc;
  assert(isequal(a.param_draws, b.param_draws));
  printf("4 chains side by side: %.1f s; one after another: %.1f s\n", side, one);
'
