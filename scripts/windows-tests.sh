#!/usr/bin/env bash
# Cross-builds the Windows parts (preset windows-mingw: plain rooms, the add-on core, the COM binding of the
# host, rwatch.exe and its installer, the host double) and runs their tests under Wine, each test program in
# a Wine prefix of its own. Skips, saying so, when MinGW-w64 or Wine is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  echo "windows-tests: SKIPPED, MinGW-w64 (g++-mingw-w64-x86-64-posix) is not installed"
  exit 0
fi
cmake --preset windows-mingw
cmake --build --preset windows-mingw

if ! command -v wine64 >/dev/null 2>&1 && [ ! -x /usr/lib/wine/wine64 ]; then
  echo "windows-tests: built, tests SKIPPED: wine64 is not installed"
  exit 0
fi
ctest --preset windows-mingw
