#!/usr/bin/env bash
# The route over three MPI ranks (oversubscribed, root allowed as on CI)
# against one process: the results, the JSON, the summary and the messages
# byte for byte, and the same exit status (2 when some rows failed).
set -euo pipefail
mpirun="$1"; program="$2"; route="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
one=0; three=0
"$program" "$route" --out one.csv --json one.json --quiet > one.out 2> one.err || one=$?
OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 \
  "$mpirun" --oversubscribe -n 3 "$program" "$route" --out three.csv --json three.json --quiet \
  > three.out 2> three.err || three=$?
[ "$one" -eq "$three" ] || { echo "status $one, three ranks $three"; cat three.err; exit 1; }
[ "$one" -le 2 ]
cmp one.csv three.csv
cmp one.json three.json
cmp one.out three.out
# mpirun adds notices of its own about a status that is not 0.
cmp one.err <(grep "^egmshield-line: " three.err)
echo "three ranks wrote the files of one process"
