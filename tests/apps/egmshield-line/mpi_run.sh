#!/usr/bin/env bash
# The route over three MPI ranks (oversubscribed, root allowed as on CI)
# against one process: the results, the JSON, the summary and the messages
# byte for byte, the same exit status (2 when some rows failed), and the
# same journal lines (in the order the computations finished, which differs
# from run to run: compared sorted). A resumed run, over three ranks, then
# reuses every computation of the journal.
set -euo pipefail
mpirun="$1"; program="$2"; route="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
one=0; three=0
"$program" "$route" --out one.csv --json one.json --quiet > one.out 2> one.err || one=$?
"$mpirun" --oversubscribe -n 3 "$program" "$route" --out three.csv --json three.json --quiet \
  > three.out 2> three.err || three=$?
[ "$one" -eq "$three" ] || { echo "status $one, three ranks $three"; cat three.err; exit 1; }
[ "$one" -le 2 ]
cmp one.csv three.csv
cmp one.json three.json
cmp one.out three.out
# mpirun adds notices of its own about a status that is not 0.
cmp one.err <(grep "^egmshield-line: " three.err)
head -n 1 one.csv.journal | cmp - <(head -n 1 three.csv.journal)
cmp <(sort one.csv.journal) <(sort three.csv.journal)
echo "three ranks wrote the files of one process"

journaled=$(( $(wc -l < one.csv.journal) - 1 ))
resumed=0
"$mpirun" --oversubscribe -n 3 "$program" "$route" --out three.csv --json three.json --resume \
  > resumed.out 2> resumed.err || resumed=$?
[ "$resumed" -eq "$one" ] || { echo "resumed: status $resumed"; cat resumed.err; exit 1; }
# Told once, by rank 0.
[ "$(grep -c 'resuming: ' resumed.err)" -eq 1 ]
grep -Eq "^egmshield-line: warning: resuming: $journaled of [0-9]+ computations from journal \"three.csv.journal\"$" resumed.err ||
  { echo "not every journaled computation ($journaled) reused:"; cat resumed.err; exit 1; }
[ "$journaled" -gt 0 ]
cmp one.csv three.csv
cmp one.json three.json
cmp <(sort one.csv.journal) <(sort three.csv.journal)
echo "the resumed run reused all $journaled computations of the journal"
