#!/usr/bin/env bash
# A Slurm job array: one task per series in series/*.txt, each task one svmh
# run with a seed derived from the series' name, as svmh_folder.sh derives it
# (cksum modulo 2^31), so that every result equals a serial run bit for bit.
# Submit from the folder that holds series/ (adapt the resources):
#
#   n=$(ls series/*.txt | wc -l); mkdir -p logs
#   sbatch --array=0-$((n - 1)) path/to/scripts/slurm_array.sbatch [svmh options...]
#
# svmh options after the script's name go to every run as they are (later
# ones win over the defaults here): e.g. --returns for files of returns, or
# --prices --column Close for CSV tables of prices.
# SVMH names the tool (default build/bin/svmh), SERIES_DIR and RESULTS_DIR the
# folders (series, results). Tested on a one-node cluster by the test suite.
#
#SBATCH --job-name=svmh
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --time=01:00:00
#SBATCH --output=logs/svmh_%A_%a.log
set -euo pipefail
svmh=${SVMH:-build/bin/svmh}
series_dir=${SERIES_DIR:-series}
results_dir=${RESULTS_DIR:-results}
files=("$series_dir"/*.txt)
file=${files[$SLURM_ARRAY_TASK_ID]}
name=$(basename "$file" .txt)
seed=$(($(printf '%s' "$name" | cksum | cut -d' ' -f1) % 2147483648))
mkdir -p "$results_dir"
case $file in -*) file=./$file ;; esac
"$svmh" --quiet --iter 20000 --burn 2000 --thin 10 --seed "$seed" "$@" \
  --params-out "$results_dir/$name.params.csv" --paths-out "$results_dir/$name.paths.csv" "$file"
