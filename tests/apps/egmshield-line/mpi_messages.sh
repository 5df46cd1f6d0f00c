#!/usr/bin/env bash
# Under mpirun every rank parses the same command line and reads the same
# route: the help, a refused option and a route that cannot be read are
# told once, by rank 0, as one process tells them (standard output and the
# program's lines on standard error byte for byte, the same exit status).
set -euo pipefail
mpirun="$1"; program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
printf 'tower,study\nT1,missing.toml\n' > route.csv
for args in "--help" "--bogus" "none.csv --out r.csv" "route.csv --out r.csv --map m.png"; do
  one=0; two=0
  # shellcheck disable=SC2086
  "$program" $args > one.out 2> one.err || one=$?
  # shellcheck disable=SC2086
  "$mpirun" --oversubscribe -n 2 "$program" $args > two.out 2> two.err || two=$?
  [ "$one" -eq "$two" ] || { echo "$args: status $one, two ranks $two"; cat two.err; exit 1; }
  cmp one.out two.out || { echo "$args: standard output differs"; exit 1; }
  # mpirun adds notices of its own about a status that is not 0.
  cmp one.err <(grep "^egmshield-line: " two.err || true) ||
    { echo "$args: messages differ:"; cat two.err; exit 1; }
done
echo "each message told once"
