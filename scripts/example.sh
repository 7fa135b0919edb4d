#!/usr/bin/env bash
# Runs svmh on the bundled DAX series (daily closes 1991-1998) and prints a
# summary of the posterior draws. Installs and builds what is missing first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install_deps.sh"
"$top/scripts/build.sh" >/dev/null
out="$top/build/example"
mkdir -p "$out"
"$top/data/make_series.sh" "$top/data/eu_stock_indices_1991_1998.csv" DAX >"$out/dax_y.txt"
echo "svmh on $(wc -l <"$out/dax_y.txt") daily DAX observations (y_t = log squared demeaned percent return):"
"$top/build/bin/svmh" "$@" --params-out "$out/params.csv" --paths-out "$out/paths.csv" "$out/dax_y.txt"
"$top/scripts/summarize_draws.sh" "$out/params.csv"
echo "Draws: $out/params.csv (phi, mu, sigma) and $out/paths.csv (latent paths h)."
