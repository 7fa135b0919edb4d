#!/usr/bin/env bash
# Rolling forecasts as a Slurm job array: task I of N fits the I-th of every
# N origins (svmh --roll-share I/N) and writes its own table; once all have
# ended, scripts/merge_rolls.sh makes the table that the whole run writes on
# one machine, bit for bit (each origin's fit has its own seed from --seed and
# the origin, whatever machine or share runs it). Submit from the folder that
# holds the series (adapt the resources):
#
#   mkdir -p logs
#   sbatch --array=0-15 path/to/scripts/slurm_roll.sbatch SERIES [svmh options...]
#   path/to/scripts/merge_rolls.sh roll.csv results/roll.*.csv
#
# The svmh options go to every task as they are: --roll-from T0 and the
# rest of the roll's and the model's options, e.g.
#   SERIES --prices --column DAX --roll-from 1000 --roll-step 5 --tails t
# SVMH names the tool (default build/bin/svmh), RESULTS_DIR the folder of the
# tasks' tables (results). Tested on a one-node cluster by the test suite.
#
#SBATCH --job-name=svmh-roll
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --time=04:00:00
#SBATCH --output=logs/svmh_roll_%A_%a.log
set -euo pipefail
svmh=${SVMH:-build/bin/svmh}
results_dir=${RESULTS_DIR:-results}
series=$1
shift
case $series in -*) series=./$series ;; esac
mkdir -p -- "$results_dir"
"$svmh" --quiet --threads 1 "$@" \
  --roll-share "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --roll-out "$results_dir/roll.$SLURM_ARRAY_TASK_ID.csv" "$series"
