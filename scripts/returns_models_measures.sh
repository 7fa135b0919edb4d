#!/usr/bin/env bash
# The figures of the README's section on the models on the returns:
#
#   scripts/returns_models_measures.sh [indices|coverage]
#
# indices: the four bundled indices fitted with normal and with t errors
#   (four chains of 22000 iterations, 2000 burn-in, thinning 20): nu, phi and
#   sigma, the median over days of the volatility's ratio t / normal, and the
#   volatility of each fit on the index's largest move.
# coverage: 20 series simulated with Student-t errors (seeds 3001-3020) and
#   20 with leverage (the same seeds), each fitted with one chain of 12000
#   iterations: how often each parameter's 90% interval holds the truth, and
#   how far the posterior means stand from it on average, in posterior sds.
# Run after the README's commands; it writes into a temporary folder and
# prints the tables. Debian's /usr/bin/python3 (numpy, pandas) reads them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
svmh=$top/build/bin/svmh
simulate=$top/build/bin/svmh_simulate_returns
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
what=${1:-indices}

if [ "$what" = indices ]; then
  for index in DAX SMI CAC FTSE; do
    for tails in normal t; do
      "$svmh" --quiet --prices --column "$index" --tails "$tails" --chains 4 --iter 22000 \
        --burn 2000 --thin 20 --summary --params-out "$work/p_${index}_$tails.csv" \
        --vol-out "$work/v_${index}_$tails.csv" "$top/data/eu_stock_indices_1991_1998.csv" \
        >"$work/s_${index}_$tails.txt" 2>&1
    done
  done
  /usr/bin/python3 - "$work" "$top/data/eu_stock_indices_1991_1998.csv" <<'PY'
import sys
import numpy as np
import pandas as pd
work, prices = sys.argv[1], sys.argv[2]
d = pd.read_csv(prices)
print("index  nu (5-95%)              phi normal / t   sigma normal / t  median vol t/normal  "
      "largest move: vol normal / t")
for index in ["DAX", "SMI", "CAC", "FTSE"]:
    p = {k: pd.read_csv(f"{work}/p_{index}_{k}.csv") for k in ("normal", "t")}
    v = {k: pd.read_csv(f"{work}/v_{index}_{k}.csv") for k in ("normal", "t")}
    r = 100 * np.diff(np.log(d[index].to_numpy()))
    big = int(np.argmax(np.abs(r)))
    nu = p["t"]["nu"].quantile([0.05, 0.5, 0.95]).to_numpy()
    print(f"{index:6} {nu[1]:.2f} ({nu[0]:.2f}-{nu[2]:.2f})     "
          f"{p['normal']['phi'].median():.3f} / {p['t']['phi'].median():.3f}    "
          f"{p['normal']['sigma'].median():.3f} / {p['t']['sigma'].median():.3f}     "
          f"{np.median(v['t'].vol_q50 / v['normal'].vol_q50):.3f}                "
          f"{v['normal'].vol_q50[big]:.2f} / {v['t'].vol_q50[big]:.2f} "
          f"(day {big + 1}, {r[big]:+.1f}%)")
PY
elif [ "$what" = coverage ]; then
  for seed in $(seq 3001 3020); do
    "$simulate" --T 2000 --seed "$seed" --phi 0.97 --mu -0.3 --sigma 0.15 --nu 6 --constant 0.04 \
      --ar -0.06 --missing 25 --out "$work/r_t_$seed.csv"
    "$simulate" --T 2000 --seed "$seed" --phi 0.96 --mu 0 --sigma 0.2 --rho -0.5 \
      --constant 0.03 --regressor 0.2 --out "$work/r_lev_$seed.csv" \
      --regressors-out "$work/x_lev_$seed.csv"
  done
  for seed in $(seq 3001 3020); do
    echo "$seed"
  done | xargs -P "$(nproc)" -I{} bash -c '
    "$0" --quiet --returns --tails t --mean ar1 --iter 12000 --burn 2000 --thin 10 \
      --params-out "$1/p_t_{}.csv" "$1/r_t_{}.csv"
    "$0" --quiet --returns --leverage --mean constant --regressors "$1/x_lev_{}.csv" --iter 12000 \
      --burn 2000 --thin 10 --params-out "$1/p_lev_{}.csv" "$1/r_lev_{}.csv"' "$svmh" "$work"
  /usr/bin/python3 - "$work" <<'PY'
import glob, sys
import numpy as np
work = sys.argv[1]
truth = {"t": {"phi": .97, "mu": -.3, "sigma": .15, "nu": 6, "beta_0": .04, "beta_1": -.06},
         "lev": {"phi": .96, "mu": 0, "sigma": .2, "rho": -.5, "beta_0": .03, "beta_1": .2}}
for kind, values in truth.items():
    files = sorted(glob.glob(f"{work}/p_{kind}_*.csv"))
    held = {k: 0 for k in values}
    shift = {k: 0.0 for k in values}
    for f in files:
        names = open(f).readline().strip().split(",")
        p = np.loadtxt(f, delimiter=",", skiprows=1)
        for k, v in values.items():
            draws = p[:, names.index(k)]
            lo, hi = np.quantile(draws, [0.05, 0.95])
            held[k] += lo <= v <= hi
            shift[k] += (draws.mean() - v) / draws.std() / len(files)
    print(kind, "90% intervals holding the truth:",
          ", ".join(f"{k} {c}/{len(files)}" for k, c in held.items()))
    print(kind, "mean of (posterior mean - truth) / posterior sd:",
          ", ".join(f"{k} {m:+.2f}" for k, m in shift.items()))
PY
else
  echo "usage: scripts/returns_models_measures.sh [indices|coverage]" >&2
  exit 2
fi
