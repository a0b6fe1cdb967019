#!/usr/bin/env bash
# Writes docs/map.png: the map window after a plot, over tiles that the test's own loopback
# tile server draws (no tile is ever downloaded). Runs offscreen; no display needed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel 4 --target MapScreenshotTest
QT_QPA_PLATFORM=offscreen RELAYWATCH_SCREENSHOT_DIR="$PWD/docs" build/tests/map/MapScreenshotTest
echo "wrote docs/map.png"
