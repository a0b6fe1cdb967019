#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20), starting from
# the test fixtures. A finding stops the run with the target's report and exits non-zero; the
# input that caused it is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the fuzz targets"
  exit 0
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DRELAYWATCH_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel

mkdir -p build-fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
while IFS=$'\t' read -r name exe args seeds; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  corpus="$work/$name"
  mkdir -p "$corpus"
  for seed in $seeds; do cp -r "$seed" "$corpus/" 2>/dev/null || true; done
  # shellcheck disable=SC2086 # args holds several libFuzzer flags
  if "$exe" $args -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" "$corpus" \
      >"$work/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $name: $runs runs in ${seconds} s, no finding"
  else
    echo "fuzz: $name: FINDING (input kept in build-fuzz/findings/)"
    tail -n 40 "$work/$name.log"
    failed=1
  fi
done <build-fuzz/fuzz-targets.txt
exit $failed
