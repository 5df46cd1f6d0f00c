#!/usr/bin/env bash
# A route over three MPI ranks, rank 0 killed (SIGKILL) once the journal
# holds a computation of another rank: the journal keeps what every rank
# finished before the kill, and a resumed run over three ranks reuses it
# and writes the files of one process, its journal the same lines.
set -euo pipefail
mpirun="$1"; program="$2"; tangent="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# Twelve towers of distinct slopes, each of 80 * scale currents over the
# same range, lines 4 mm apart.
write_route() {
  sed -e 's/spacing_m = 0.02/spacing_m = 0.004/' \
      -e "s/step_kA = 0.5/step_kA = $(awk -v s="$1" 'BEGIN { print 0.5 / s }')/" \
      -e "s/count = 80/count = $(( 80 * $1 ))/" "$tangent" > t.toml
  { echo "tower,study,slope_degrees,span_m"
    for k in $(seq 0 11); do echo "T$k,t.toml,$(( k - 8 )),300"; done; } > route.csv
}

# The journal's lines after its header, sorted.
lines() { tail -n +2 "$1" | sort; }

# Whether journal $1 holds a computation that rank 0 of three does not
# compute (its number not a multiple of 3, the numbers in the order of $2,
# a journal of one thread).
other_rank_journaled() {
  awk -F '\t' 'NR == FNR { if (FNR > 1) number[$1] = FNR - 2; next }
               FNR > 1 && ($1 in number) && number[$1] % 3 != 0 { found = 1 }
               END { exit found ? 0 : 1 }' "$2" "$1"
}

for scale in 64 256 1024; do
  rm -f ./*.csv* ./*.out
  write_route "$scale"
  # One process on one thread: the files to match, its journal in the
  # order of the computations.
  "$program" route.csv --out one.csv --threads 1 --quiet > one.out
  "$mpirun" --oversubscribe -n 3 "$program" route.csv --out r.csv --threads 1 --quiet \
    > /dev/null 2>&1 &
  launcher=$!
  killed=0
  while kill -0 "$launcher" 2> /dev/null; do
    if [ -f r.csv.journal ] && other_rank_journaled r.csv.journal one.csv.journal; then
      for child in $(pgrep -P "$launcher"); do
        if tr '\0' '\n' < "/proc/$child/environ" 2> /dev/null | grep -qx 'OMPI_COMM_WORLD_RANK=0'; then
          kill -KILL "$child" && killed=1
        fi
      done
      break
    fi
    sleep 0.01
  done
  wait "$launcher" || true
  if [ "$killed" -eq 1 ]; then
    break
  fi
  # The route ended before a look found another rank's computation: more
  # work per tower, and again.
done
[ "$killed" -eq 1 ] || { echo "the route always ended before the kill"; exit 1; }
[ ! -e r.csv ] || { echo "a killed run wrote its results"; exit 1; }
kept=$(( $(wc -l < r.csv.journal) - 1 ))
# What the kill kept is what one process computes.
comm -23 <(lines r.csv.journal) <(lines one.csv.journal) | grep -q . &&
  { echo "the killed run's journal holds lines one process does not write"; exit 1; }
"$mpirun" --oversubscribe -n 3 "$program" route.csv --out r.csv --resume --threads 1 \
  > r.out 2> r.err
grep -qx "egmshield-line: warning: resuming: $kept of 12 computations from journal \"r.csv.journal\"" r.err ||
  { echo "not resumed from the $kept computations kept:"; cat r.err; exit 1; }
cmp one.csv r.csv
cmp one.out r.out
cmp <(lines one.csv.journal) <(lines r.csv.journal)
echo "killed with $kept of 12 computations journaled, resumed to the files of one process"
