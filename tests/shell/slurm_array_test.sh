#!/usr/bin/env bash
# The Slurm job array on a real one-node cluster started here: the daemons
# run from a configuration in a temporary folder and are stopped afterwards,
# whatever the outcome; every task's outputs must equal a serial run's.
#   slurm_array_test.sh SVMH SBATCH_SCRIPT SERIES_FILE
set -euo pipefail
svmh=$1
script=$2
series=$3
tmp=$(mktemp -d /tmp/svmh_slurm_XXXXXX)
pids=()
stop_cluster() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM HUP
show_logs() {
  for log in "$tmp"/*.log; do
    echo "== $log" >&2
    tail -20 "$log" >&2
  done
}
fail() {
  echo "slurm_array_test: $*" >&2
  show_logs
  exit 1
}

# Ports of this run's own, so that a cluster already on the machine is not met.
base=$((20000 + $$ % 20000))
node=$(slurmd -C | head -1)
memory=$(sed 's/.*RealMemory=\([0-9]*\).*/\1/' <<<"$node")
node=$(sed "s/RealMemory=[0-9]*/RealMemory=$((memory * 8 / 10))/" <<<"$node")
host=$(sed 's/NodeName=\([^ ]*\).*/\1/' <<<"$node")
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/work/series" "$tmp/work/logs" "$tmp/serial"
export SLURM_CONF=$tmp/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=svmhtest
SlurmctldHost=$host
SlurmctldPort=$base
SlurmdPort=$((base + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/none
CredType=cred/none
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=500
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
$node State=UNKNOWN
PartitionName=svmh Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -i -f "$SLURM_CONF" 2>>"$tmp/slurmctld.log" &
pids+=($!)
slurmd -D -f "$SLURM_CONF" 2>>"$tmp/slurmd.log" &
pids+=($!)
for _ in $(seq 150); do
  state=$(sinfo -h -o %T 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || fail "the node did not become idle (state: '$state')"

# Four series: stretches of the bundled one.
for i in 1 2 3 4; do
  sed -n "$((i * 300 - 299)),$((i * 300))p" "$series" >"$tmp/work/series/part$i.txt"
done
# Options after the script's name reach every run, later ones winning.
job=$(cd "$tmp/work" && SVMH=$svmh sbatch --parsable --array=0-3 "$script" --iter 8000 --kernel block) ||
  fail "sbatch refused the job"
job=${job%%;*}
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h -j "$job")" ] || fail "job $job did not finish in 120 s"
states=$(scontrol show job "$job" | grep -o 'JobState=[A-Z]*' | sort | uniq -c | tr -s ' ')
[ "$states" = " 4 JobState=COMPLETED" ] || fail "job $job ended as: $states"

for f in "$tmp"/work/series/*.txt; do
  name=$(basename "$f" .txt)
  seed=$(($(printf '%s' "$name" | cksum | cut -d' ' -f1) % 2147483648))
  "$svmh" --quiet --iter 8000 --burn 2000 --thin 10 --seed "$seed" --kernel block \
    --params-out "$tmp/serial/$name.params.csv" --paths-out "$tmp/serial/$name.paths.csv" "$f"
  for kind in params paths; do
    cmp "$tmp/serial/$name.$kind.csv" "$tmp/work/results/$name.$kind.csv" ||
      fail "$name.$kind.csv differs from the serial run"
  done
done

# Wait for a job array to end, every task COMPLETED.
wait_for() {
  local job=${1%%;*} tasks=$2
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
  done
  [ -z "$(squeue -h -j "$job")" ] || fail "job $job did not finish in 120 s"
  local states
  states=$(scontrol show job "$job" | grep -o 'JobState=[A-Z]*' | sort | uniq -c | tr -s ' ')
  [ "$states" = " $tasks JobState=COMPLETED" ] || fail "job $job ended as: $states"
}

# Rolling forecasts: three tasks take every third origin; their tables merged
# are the table of the run on one machine, byte for byte.
scripts=$(dirname "$script")
roll=(--iter 800 --burn 200 --thin 5 --seed 5 --roll-from 250 --roll-step 7 --horizon 2 --window 200)
sed -n 1,300p "$series" >"$tmp/work/roll_series.txt"
roll_job=$(cd "$tmp/work" && SVMH=$svmh sbatch --parsable --array=0-2 "$scripts/slurm_roll.sbatch" \
  roll_series.txt "${roll[@]}") || fail "sbatch refused the roll job"
wait_for "$roll_job" 3
"$svmh" --quiet --threads 2 "${roll[@]}" --roll-out "$tmp/serial/roll.csv" "$tmp/work/roll_series.txt"
SVMH=$svmh bash "$scripts/merge_rolls.sh" "$tmp/work/roll.csv" "$tmp"/work/results/roll.*.csv ||
  fail "the roll's tables did not merge"
rows=$(($(wc -l <"$tmp/serial/roll.csv") - 1))
[ "$rows" = 15 ] || fail "the serial roll has $rows rows, not 8 origins x 2 days less the last origin's day 2"
cmp "$tmp/serial/roll.csv" "$tmp/work/roll.csv" || fail "the merged roll differs from the serial run"
echo "slurm_array_test: job $job, 4 tasks COMPLETED on a one-node cluster, outputs equal serial runs;" \
  "roll job ${roll_job%%;*}, 3 shares merged equal the serial roll"
