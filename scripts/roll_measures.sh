#!/usr/bin/env bash
# The figures of the README's section on rolling forecasts:
#
#   scripts/roll_measures.sh speed|models|origin [THREADS]
#
# speed: origins per second of the tool, Octave's svmh_roll and Python's
#   svmh.roll on the DAX (the model on y, 42000 iterations a fit, 2000 burn-in,
#   thinning 20, origins from day 1000 every 5 days): on all cores (or
#   THREADS) the whole roll, on one core every ninth of those origins (every
#   45 days: the same spread of window lengths, a ninth of the time).
# models: the four bundled indices rolled under the models on the returns
#   (normal and t errors, each with and without leverage) and the model on
#   y, 12000 iterations a fit (2000 burn-in, thinning 10), origins from day
#   1000 every 10 days, one day ahead; the comparison of each index's models
#   against the normal model, and the plot of the DAX's (roll_dax.png).
# origin: one origin of the DAX (day 1430, 4200 iterations, one core) under
#   the model on y and each model on the returns: the seconds of each fit.
# Run after the README's commands; it writes into a temporary folder (kept
# in ROLL_WORK when that is set) and prints the tables.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
svmh=$top/build/bin/svmh
data=$top/data/eu_stock_indices_1991_1998.csv
what=${1:-speed}
threads=${2:-$(nproc)}
work=${ROLL_WORK:-$(mktemp -d)}
mkdir -p "$work"
[ -n "${ROLL_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

seconds() { # the wall-clock seconds of a command
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.1f", $2 - $1}'
}

rate() { # origins in a table over seconds
  awk -v s="$2" 'NR > 1 { seen[$1] = 1 } END { n = 0; for (o in seen) n++; printf "%d origins in %.1f s: %.3f origins/s", n, s, n / s }' "$1"
}

if [ "$what" = speed ]; then
  fit=(--iter 42000 --burn 2000 --thin 20 --roll-from 1000)
  for cores in all one; do
    if [ "$cores" = all ]; then step=5 n=$threads label="all cores"; else step=45 n=1 label="one core"; fi
    t=$(seconds "$svmh" --quiet --prices --column DAX "${fit[@]}" --roll-step $step --threads $n \
      --roll-out "$work/tool_$cores.csv" "$data")
    echo "tool,   $label ($n threads): $(rate "$work/tool_$cores.csv" "$t")"
    t=$(seconds octave-cli -q --no-init-file --no-history --eval "addpath('$top/build/mex');
      d = csvread('$data', 1, 0); r = svmh_roll(d(:, 2), 'input', 'prices', 'from', 1000, 'step', $step,
      'iter', 42000, 'burn', 2000, 'thin', 20, 'threads', $n, 'quiet', true,
      'out', '$work/octave_$cores.csv');")
    echo "Octave, $label ($n threads): $(rate "$work/octave_$cores.csv" "$t")"
    t=$(seconds env PYTHONPATH="$top/build/python" /usr/bin/python3 -c "
import pandas as pd, svmh
d = pd.read_csv('$data')
r = svmh.roll(d['DAX'], 1000, input='prices', step=$step, iter=42000, burn=2000, thin=20,
              threads=$n, quiet=True)
r.to_csv('$work/python_$cores.csv')")
    echo "Python, $label ($n threads): $(rate "$work/python_$cores.csv" "$t")"
    # The same scores (the tool's table has the file's dates as well).
    for f in octave python; do
      cmp -s <(cut -d, -f1-6 "$work/tool_$cores.csv") "$work/${f}_$cores.csv" ||
        echo "  ($f's scores differ from the tool's)"
    done
  done
elif [ "$what" = models ]; then
  fit=(--iter 12000 --burn 2000 --thin 10 --roll-from 1000 --roll-step 10 --threads "$threads")
  for index in DAX SMI CAC FTSE; do
    for model in y normal t leverage t_leverage; do
      case $model in
        y) options=(--prices) ;;
        normal) options=(--prices --tails normal) ;;
        t) options=(--prices --tails t) ;;
        leverage) options=(--prices --leverage) ;;
        t_leverage) options=(--prices --tails t --leverage) ;;
      esac
      out=$work/${index}_$model.csv
      [ -s "$out" ] || "$svmh" --quiet --column "$index" "${options[@]}" "${fit[@]}" \
        --roll-out "$out" "$data"
    done
    echo "== $index"
    "$svmh" --compare --names "normal,t,leverage,t and leverage,model on y" \
      "$work/${index}_normal.csv" "$work/${index}_t.csv" "$work/${index}_leverage.csv" \
      "$work/${index}_t_leverage.csv" "$work/${index}_y.csv"
  done
  octave-cli -q --no-init-file --no-history --eval "addpath('$top/build/mex'); w = '$work/DAX_';
    c = svmh_compare([w 'normal.csv'], [w 't.csv'], [w 'leverage.csv'], [w 't_leverage.csv'],
      [w 'y.csv'], 'names', {'normal', 't', 'leverage', 't and leverage', 'model on y'});
    svmh_roll_plot(c, 'name', 'DAX', 'file', '$work/roll_dax.png');"
  echo "(the plot of the DAX's comparison: $work/roll_dax.png)"
elif [ "$what" = origin ]; then
  for model in "model on y:" "normal errors:--tails normal" "leverage:--leverage" \
    "t errors:--tails t" "t errors and leverage:--tails t --leverage"; do
    read -r -a options <<<"${model#*:}"
    t=$(seconds "$svmh" --quiet --prices --column DAX "${options[@]}" --iter 4200 --burn 200 \
      --thin 2 --threads 1 --roll-from 1430 --roll-to 1430 --roll-out /dev/null "$data")
    echo "${model%%:*}: $t s"
  done
else
  echo "usage: roll_measures.sh speed|models|origin [THREADS]" >&2
  exit 2
fi
