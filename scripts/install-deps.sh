#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Relaywatch need.
# Asks apt only for what is missing, so a ready machine is not touched.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-serialport-dev # KISS TNCs on a serial line
  libxcb1-dev # the display check asks the X server for a connection before Qt does
  xvfb xauth # a real X server for the display check's test and scripts/desktop-screenshots.sh
  xdotool imagemagick # scripts/desktop-screenshots.sh: opens the menu as a user would, takes the images
  libqt6sql6-sqlite # offline maps: MBTiles files through Qt SQL's SQLite driver
  # the .deb and its checks: help2man writes the man page, dpkg-dev's dpkg-shlibdeps (with file)
  # finds the dependencies, desktop-file-validate checks the desktop entry
  help2man dpkg-dev file desktop-file-utils
  lintian appstream # the package test: lintian on the .deb, appstreamcli on its metadata
  fonts-dejavu-core fonts-liberation2 # the fonts the package depends on and recommends
  clang # libFuzzer targets (scripts/fuzz.sh)
  clang-format # clang-format 14: the layout every .h and .cpp is checked against (scripts/format-check.sh)
  # Windows build and its tests under Wine: MinGW-w64, widl and Wine, GoogleTest's sources
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine64-tools googletest
  nsis # makensis: the Windows installer of rwatch.exe
  # rwatch.exe on a screen: xvfb-run for its painted-colours test, ImageMagick's import for
  # scripts/windows-screenshot.sh, Liberation Sans for "MS Sans Serif" under Wine
  xvfb xauth imagemagick fonts-liberation2
  util-linux coreutils # unshare, mount, truncate: the full-disk run test (RwatchRunTest)
  strace # the run test that sees the folder synced after a save
  util-linux # setpriv: fault tests run rwatch as nobody where the runner is root
  direwolf # decode_aprs, gen_packets: the packet decoders' tests compare against them
  clang # ThreadSanitizer run of the capture's worker thread (scripts/tsan.sh)
  python3 # scripts/make-capture.py, scripts/bench-report.py (scripts/bench.sh)
  ccache # a compiler cache: rebuilds of the same sources in another clone or build folder
  libsqlite3-dev # relay history in rwatch.db (history/)
  "$@"
)
# node and npm: the export test installs an RFC 7946 GeoJSON validator from the npm registry into
# the build folder. Asked for only where no npm is found (Node.js may come from elsewhere).
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
