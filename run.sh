#!/usr/bin/env bash
# Installs what is needed, builds Relaywatch and starts it on the built-in demo feed.
# The demo runs in a folder of its own (build/demo), so your own files are never touched.
# Extra arguments go to rwatch, e.g. ./run.sh --pace 10
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh fonts-liberation2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel --target rwatch

mkdir -p build/demo
# Positions come from the demo's packets now; a hand-made STNPOS.OUT copied here by an older
# run.sh would be left alone by rwatch and hide them.
if [ -f build/demo/STNPOS.OUT ] && ! head -n 1 build/demo/STNPOS.OUT | grep -q '^# Relaywatch'; then
  rm build/demo/STNPOS.OUT
fi
exec build/app/rwatch --folder build/demo --capture demo/capture.tnc2 --pace 2 "$@"
