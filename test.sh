#!/usr/bin/env bash
# Installs what is needed, builds Relaywatch and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# Every .h and .cpp as .clang-format lays it out (a few seconds, so before the build).
scripts/format-check.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel
# Long fault and load runs carry the label "long" (scripts/long-tests.sh); their short forms run here.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)" -LE long

# The Windows build and its tests under Wine (skipped, with a word, without MinGW or Wine).
scripts/windows-tests.sh
