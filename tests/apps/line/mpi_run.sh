#!/usr/bin/env bash
# The route over three MPI ranks (oversubscribed, root allowed as on CI)
# against one process: the results and the JSON byte for byte.
set -euo pipefail
mpirun="$1"; program="$2"; route="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$program" "$route" --out one.csv --json one.json --quiet > one.out
OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 \
  "$mpirun" --oversubscribe -n 3 "$program" "$route" --out three.csv --json three.json --quiet > three.out
cmp one.csv three.csv
cmp one.json three.json
cmp one.out three.out
echo "three ranks wrote the files of one process"
