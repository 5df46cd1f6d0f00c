#!/usr/bin/env bash
# Towers and distinct computations per second of egmshield-line on a
# generated route of 1,000 towers of 5 types and 40 slopes (200 distinct
# computations), placed by their longitude and latitude: one thread, all
# threads, and 1, 2 and 4 MPI ranks (one thread each); each the best of
# three runs. Then the start-up: --help and a route of one tower, beside
# egmshield-report --study of its study.
# Run from the build folder's parent: bench/line_bench.sh [BUILD-DIR]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# Five tower types: the two example towers, each also with the upper phase
# moved, and the tangent tower with a body extension in its study.
cp "$root/examples/route/tangent.toml" t1.toml
cp "$root/examples/route/dead-end.toml" t2.toml
sed 's/x = 2.0, y = 28.0/x = 1.0, y = 28.5/' t1.toml > t3.toml
sed 's/x = -4.5, y = 23.0/x = -5.0, y = 23.0/' t2.toml > t4.toml
sed 's/y = 32.0/y = 33.0/' t1.toml > t5.toml
# The towers about 300 m apart on a straight line heading east-north-east
# from 10 E, 47 N (0.0035 degrees of longitude, 265 m there, and 0.0011 of
# latitude, 122 m, apart).
awk 'BEGIN {
  print "tower,study,slope_degrees,span_m,longitude,latitude"
  for (i = 0; i < 1000; ++i) {
    printf "T%d,t%d.toml,%d,300,%.6f,%.6f\n", i, i % 5 + 1, int(i / 5) % 40 - 20, 10 + 0.0035 * i, 47 + 0.0011 * i
  }
}' > route.csv
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); awk -v a="$s" -v b="$e" "BEGIN { print b - a }"; }
best() { local t b=""; for _ in 1 2 3; do t=$(seconds "$@"); b=$(awk -v t="$t" -v b="$b" 'BEGIN { print (b == "" || t < b) ? t : b }'); done; echo "$b"; }
report() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%-22s %8.3f s  %8.0f towers, %6.0f computations per second\n", n, t, 1000 / t, 200 / t }'; }
report "one thread" "$(best "$build/egmshield-line" route.csv --out r.csv --quiet --threads 1)"
report "all threads ($(nproc))" "$(best "$build/egmshield-line" route.csv --out r.csv --quiet)"
if command -v mpirun > /dev/null; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
  for n in 1 2 4; do
    report "MPI, $n ranks" "$(best mpirun --oversubscribe -n "$n" "$build/egmshield-line" route.csv --out r.csv --quiet --threads 1)"
  done
fi
echo "T1,t1.toml,0,300" | cat <(echo "tower,study,slope_degrees,span_m") - > one.csv
start() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%-22s %8.1f ms\n", n, 1000 * t }'; }
start "--help" "$(best "$build/egmshield-line" --help)"
start "a route of one tower" "$(best "$build/egmshield-line" one.csv --out o.csv --quiet)"
start "its study, the report" "$(best "$build/egmshield-report" --study t1.toml)"
