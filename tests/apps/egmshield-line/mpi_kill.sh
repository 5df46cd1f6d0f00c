#!/usr/bin/env bash
# A route over three MPI ranks stopped once the journal holds a computation
# of another rank than 0: rank 0 killed (SIGKILL), then rank 1 stopped
# (SIGTERM: it cancels its computation under way, the others finish). Each
# time the journal keeps what the ranks finished, no more, and a resumed
# run over three ranks reuses it and writes the files of one process, its
# journal the same lines.
set -euo pipefail
mpirun="$1"; program="$2"; tangent="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# Twelve towers of distinct slopes, each of 80 * scale currents over the
# same range, lines 4 mm apart; and the files of one process on one thread,
# its journal in the order of the computations.
write_route() {
  sed -e 's/spacing_m = 0.02/spacing_m = 0.004/' \
      -e "s/step_kA = 0.5/step_kA = $(awk -v s="$1" 'BEGIN { print 0.5 / s }')/" \
      -e "s/count = 80/count = $(( 80 * $1 ))/" "$tangent" > t.toml
  { echo "tower,study,slope_degrees,span_m"
    for k in $(seq 0 11); do echo "T$k,t.toml,$(( k - 8 )),300"; done; } > route.csv
  "$program" route.csv --out one.csv --threads 1 --quiet > one.out
}

# The journal's lines after its header, sorted.
lines() { tail -n +2 "$1" | sort; }

# Whether journal $1 holds a computation that rank 0 of three does not
# compute (its number, in the order of one.csv.journal, no multiple of 3).
other_rank_journaled() {
  awk -F '\t' 'NR == FNR { if (FNR > 1) number[$1] = FNR - 2; next }
               FNR > 1 && ($1 in number) && number[$1] % 3 != 0 { found = 1 }
               END { exit found ? 0 : 1 }' one.csv.journal "$1"
}

# Run the route over three ranks and, once the journal holds another rank's
# computation, send signal $2 to rank $1; standard error into stopped.err.
# A fast machine can end the route, or the rank its share, first: then
# each tower gets four times the work, and again. Fails when it always
# ended first.
stop_rank() {
  for scale in 64 256 1024; do
    rm -f ./*.csv* ./*.out
    write_route "$scale"
    "$mpirun" --oversubscribe -n 3 "$program" route.csv --out r.csv --threads 1 --quiet \
      > /dev/null 2> stopped.err &
    local launcher=$! stopped=0 child
    while kill -0 "$launcher" 2> /dev/null; do
      if [ -f r.csv.journal ] && other_rank_journaled r.csv.journal; then
        for child in $(pgrep -P "$launcher"); do
          if tr '\0' '\n' < "/proc/$child/environ" 2> /dev/null |
             grep -qx "OMPI_COMM_WORLD_RANK=$1"; then
            kill "-$2" "$child" && stopped=1
          fi
        done
        break
      fi
      sleep 0.01
    done
    wait "$launcher" || true
    # A rank that had finished its share ignores the signal: the route ends
    # whole, the results written.
    [ "$stopped" -eq 0 ] || [ -e r.csv ] || return 0
  done
  echo "the route always ended before rank $1 was stopped"
  exit 1
}

# Resumed over three ranks from the journal's kept computations: the files
# and the journal of one process.
resume_from() {
  comm -23 <(lines r.csv.journal) <(lines one.csv.journal) | grep -q . &&
    { echo "the stopped run's journal holds lines one process does not write"; exit 1; }
  "$mpirun" --oversubscribe -n 3 "$program" route.csv --out r.csv --resume --threads 1 \
    > r.out 2> r.err
  grep -qx "egmshield-line: warning: resuming: $1 of 12 computations from journal \"r.csv.journal\"" r.err ||
    { echo "not resumed from the $1 computations kept:"; cat r.err; exit 1; }
  cmp one.csv r.csv
  cmp one.out r.out
  cmp <(lines one.csv.journal) <(lines r.csv.journal)
}

stop_rank 0 KILL
kept=$(( $(wc -l < r.csv.journal) - 1 ))
resume_from "$kept"
echo "rank 0 killed with $kept of 12 computations journaled, resumed to the files of one process"

stop_rank 1 TERM
kept=$(( $(wc -l < r.csv.journal) - 1 ))
grep -q "^egmshield-line: interrupted: $kept of 12 computations done and kept in journal \"r.csv.journal\"; " stopped.err ||
  { echo "rank 1 stopped, $kept computations journaled:"; cat stopped.err; exit 1; }
resume_from "$kept"
echo "rank 1 stopped with $kept of 12 computations journaled, resumed to the files of one process"
