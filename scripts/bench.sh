#!/usr/bin/env bash
# Builds Relaywatch in release mode, runs every benchmark (those in the build's benchmarks.txt,
# end-to-end replay included) and prints one table: figure, median, repetitions, target,
# verdict. Extra arguments go to every benchmark program, e.g. --benchmark_filter=Replay;
# BENCH_REPETITIONS (default 5) sets the repetitions. Exit status 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRELAYWATCH_BUILD_TESTS=OFF
cmake --build build-bench --parallel 4
export QT_QPA_PLATFORM=offscreen

results=build-bench/bench-results
rm -rf "$results"
mkdir -p "$results"
repetitions=${BENCH_REPETITIONS:-5}
status=0
while read -r bench; do
  [ -n "$bench" ] || continue
  name=$(basename "$bench")
  room=$(basename "$(dirname "$bench")")
  mkdir -p "$results/$room"
  echo "== $room/$name" >&2
  # A program that fails leaves its figures "not measured" or "failed" in the table.
  "$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$room/$name.json" --benchmark_out_format=json "$@" >&2 || {
    echo "$name exited with status $?" >&2
    status=1
  }
done < build-bench/benchmarks.txt

echo
scripts/bench-report.py --results "$results" --targets bench || status=1
exit $status
