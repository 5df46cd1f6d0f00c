#!/usr/bin/env bash
# Two processes of one route started together without a launcher, as
# `srun --mpi=none -n 2` starts them (SLURM_NTASKS=2, SLURM_PROCID 0 and 1):
# each warns that it has no other rank; one claims the outputs and writes
# them, the files and the summary of one process alone; the other is
# refused, naming the first by its id, and writes nothing. A lock file that
# a killed run left (nobody holding it) is claimed anew.
set -euo pipefail
program="$1"; tangent="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Twelve towers of 80 * 128 currents, lines 4 mm apart: a few seconds on
# one thread, far longer than either process takes to claim the outputs.
sed -e 's/spacing_m = 0.02/spacing_m = 0.004/' -e 's/step_kA = 0.5/step_kA = 0.00390625/' \
    -e 's/count = 80/count = 10240/' "$tangent" > t.toml
{ echo "tower,study,slope_degrees,span_m"
  for k in $(seq 0 11); do echo "T$k,t.toml,$(( k - 8 )),300"; done; } > route.csv
"$program" route.csv --out one.csv --json one.json --threads 1 --quiet > one.out

echo 99999999 > .r.csv.egmshield-lock
pids=()
for task in 0 1; do
  SLURM_NTASKS=2 SLURM_PROCID=$task "$program" route.csv --out r.csv --json r.json \
    --threads 1 --quiet > "out.$task" 2> "err.$task" &
  pids+=($!)
done
status=(0 0)
for task in 0 1; do
  wait "${pids[$task]}" || status[$task]=$?
done

fail() { echo "$*"; for task in 0 1; do echo "task $task: status ${status[$task]}"; cat "err.$task"; done; exit 1; }
warning="egmshield-line: warning: the environment names 2 tasks (SLURM_NTASKS=2), but "
for task in 0 1; do
  grep -qF "$warning" "err.$task" || fail "task $task did not warn"
done
if [ "${status[0]}" = 0 ] && [ "${status[1]}" = 1 ]; then
  winner=0 loser=1
elif [ "${status[0]}" = 1 ] && [ "${status[1]}" = 0 ]; then
  winner=1 loser=0
else
  fail "not one writer and one refused"
fi
refusal="egmshield-line: results file \"r.csv\" is being written by another process (id ${pids[$winner]}); nothing is computed or written"
grep -qxF "$refusal" "err.$loser" || fail "the refusal does not name the writer"
[ ! -s "out.$loser" ] || fail "the refused task printed a summary"
cmp -s one.csv r.csv || fail "the results differ from one process's"
cmp -s one.json r.json || fail "the JSON differs from one process's"
cmp -s one.out "out.$winner" || fail "the summary differs from one process's"
leftover=$(ls -A | grep -c egmshield-lock || true)
[ "$leftover" = 0 ] || fail "lock files left: $(ls -A)"
