#!/usr/bin/env bash
# Writes the simulated series of returns whose true parameters are known, for
# checking that the models on the returns recover them:
#
#   data/make_simulated_returns.sh BUILD_DIR
#
# sim_returns_t.csv: T = 2000, phi 0.97, mu -0.3, sigma 0.15, Student-t errors
#   with nu = 6, the mean 0.04 - 0.06 r_{t-1}, 25 missing days (seed 2301).
# sim_returns_leverage.csv with sim_regressors_leverage.csv: T = 2000, phi
#   0.96, mu 0, sigma 0.2, normal errors, leverage rho = -0.5, the mean
#   0.03 + 0.2 x_t for a standard normal regressor x_t (seed 2302).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
simulate=${1:?give the build folder}/bin/svmh_simulate_returns
"$simulate" --T 2000 --seed 2301 --phi 0.97 --mu -0.3 --sigma 0.15 --nu 6 --constant 0.04 \
  --ar -0.06 --missing 25 --out "$here/sim_returns_t.csv"
"$simulate" --T 2000 --seed 2302 --phi 0.96 --mu 0 --sigma 0.2 --rho -0.5 --constant 0.03 \
  --regressor 0.2 --out "$here/sim_returns_leverage.csv" \
  --regressors-out "$here/sim_regressors_leverage.csv"
