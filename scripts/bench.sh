#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints every figure beside its target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRELAYWATCH_BUILD_TESTS=OFF
cmake --build build-bench --parallel
export QT_QPA_PLATFORM=offscreen
for bench in $(find build-bench/bench -type f -executable -name '*Bench' | sort); do
  echo "== $(basename "$bench")"
  "$bench" --benchmark_counters_tabular=true "$@"
done
