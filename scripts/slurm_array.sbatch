#!/usr/bin/env bash
# An example Slurm job array: one task per series in series/*.txt, each task
# one svmh run with a seed derived from the series' name, as svmh_folder.sh
# derives it. Not runnable here (no cluster): adapt the paths and resources.
#
#   n=$(ls series/*.txt | wc -l); sbatch --array=0-$((n - 1)) scripts/slurm_array.sbatch
#
#SBATCH --job-name=svmh
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --time=01:00:00
#SBATCH --output=logs/svmh_%A_%a.log
set -euo pipefail
files=(series/*.txt)
file=${files[$SLURM_ARRAY_TASK_ID]}
name=$(basename "$file" .txt)
seed=$(($(printf '%s' "$name" | cksum | cut -d' ' -f1) % 2147483648))
mkdir -p results
build/bin/svmh --quiet --iter 20000 --burn 2000 --thin 10 --seed "$seed" \
  --params-out "results/$name.params.csv" --paths-out "results/$name.paths.csv" "$file"
