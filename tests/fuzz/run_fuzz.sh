#!/usr/bin/env bash
# Build the fuzz targets with clang and run the file readers' target for the
# given time (default 60 s), the exposure construction's and the study
# reader's for half of it each,
# starting from the seed corpus under tests/fuzz.
# New inputs go to a scratch folder; a crash leaves its input in
# build-fuzz/artifacts and makes this script fail.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-fuzz"
# Debian's clang-14 (scripts/install-packages --fuzz) installs clang++-14,
# whose libFuzzer and OpenMP runtimes come with it; a plain clang++ serves
# when that is all there is.
compiler=""
for candidate in clang++-14 /usr/lib/llvm-14/bin/clang++ clang++; do
  if command -v "$candidate" >/dev/null; then
    compiler="$(command -v "$candidate")"
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "run_fuzz.sh: no clang++-14 or clang++ found (scripts/install-packages --fuzz installs clang-14)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DEGMSHIELD_FUZZ=ON -DEGMSHIELD_BUILD_TESTS=OFF -DEGMSHIELD_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel 4 --target fuzz_readers fuzz_section fuzz_study
mkdir -p "$build/artifacts"
half=$(( seconds / 2 > 1 ? seconds / 2 : 1 ))
for target in readers section study; do
  limit=$([ "$target" = readers ] && echo "$seconds" || echo "$half")
  work="$(mktemp -d)"
  cp "$root/tests/fuzz/corpus/$target"/* "$work"/
  echo "fuzzing $target for ${limit}s"
  log="$build/fuzz_$target.log"
  status=0
  OMP_NUM_THREADS=1 "$build/tests/fuzz/fuzz_$target" -max_total_time="$limit" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" >"$log" 2>&1 ||
    status=$?
  grep -E 'stat::number_of_executed_units|^#[0-9]+ *DONE|ERROR|SUMMARY|artifact' "$log" || true
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    echo "fuzz_$target found a fault (exit $status): see $build/artifacts" >&2
    exit 1
  fi
done
echo "fuzzing clean"
