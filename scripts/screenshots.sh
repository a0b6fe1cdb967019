#!/usr/bin/env bash
# Writes docs/map.png and docs/coverage.png: the map window after a plot and after a relay's
# coverage, over tiles that the test's own loopback tile server draws (no tile is ever
# downloaded); and docs/details.png, a station's details. Runs offscreen; no display needed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel 4 --target MapScreenshotTest CoverageScreenshotTest ListContextMenuTest
QT_QPA_PLATFORM=offscreen RELAYWATCH_SCREENSHOT_DIR="$PWD/docs" build/tests/map/MapScreenshotTest
QT_QPA_PLATFORM=offscreen RELAYWATCH_SCREENSHOT_DIR="$PWD/docs" build/tests/map/CoverageScreenshotTest
QT_QPA_PLATFORM=offscreen RELAYWATCH_SCREENSHOT_DIR="$PWD/docs" build/tests/app/ListContextMenuTest \
  detailsOfAStationWithManyRelays
echo "wrote docs/map.png, docs/coverage.png and docs/details.png"
