#!/usr/bin/env bash
# Takes docs/rwatch-exe.png: rwatch.exe's window under Wine on a virtual X screen (Xvfb), with
# a few stations and one plotted, as the window test WindowOnScreen leaves it; with "details",
# docs/rwatch-exe-details.png: a station's details window over it. Needs the Windows build
# (scripts/windows-tests.sh), Xvfb and ImageMagick (packages xvfb, imagemagick).
#   scripts/windows-screenshot.sh [window|details] [OUTPUT.png [DPI]]   (DPI 96 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

what=window
case "${1:-}" in
  window | details) what=$1; shift ;;
esac
if [ "$what" = details ]; then
  test='WindowOnScreen.DetailsOfAStation*'
  default_out=docs/rwatch-exe-details.png
else
  test='WindowOnScreen.LegendLabels*'
  default_out=docs/rwatch-exe.png
fi
out=${1:-$default_out}
dpi=${2:-96}
# Room for the window at that DPI: its client area is 11340 x 7275 twips.
desktop="$((11340 * dpi / 1440 + 40))x$((7275 * dpi / 1440 + 80))"
driver=build-windows/bin/WindowDriverTest.exe
[ -f "$driver" ] || { echo "windows-screenshot: build first: scripts/windows-tests.sh" >&2; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

work=$(mktemp -d "${TMPDIR:-/tmp}/rwatch-shot.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
display=":$((50 + RANDOM % 200))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  "$server" -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1

# The prefix first, then the test program inside a Wine desktop of its own, which draws the
# window's frame (there is no window manager).
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$server" -k >/dev/null 2>&1 || true
export RELAYWATCH_SCREEN_TEST=1
export RELAYWATCH_SCREENSHOT_READY="Z:${work//\//\\}\\ready"
export RELAYWATCH_SCREENSHOT_DONE="Z:${work//\//\\}\\done"
"$wine" explorer "/desktop=rwatch,$desktop" "$driver" --gtest_filter="$test" \
  >"$work/driver.log" 2>&1 &
for _ in $(seq 600); do
  [ -f "$work/ready" ] && break
  sleep 0.1
done
[ -f "$work/ready" ] || { cat "$work/driver.log" >&2; echo "windows-screenshot: no window" >&2; exit 1; }
sleep 1
read -r left top width height <"$work/ready"
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out"
touch "$work/done"
# The test ends; the Wine desktop it ran in stays until the prefix's server is ended.
for _ in $(seq 300); do
  grep -q "^\[  \(PASSED\|FAILED\)  \]" "$work/driver.log" && break
  sleep 0.1
done
grep -q "\[  PASSED  \] 1 test" "$work/driver.log" || { cat "$work/driver.log" >&2; exit 1; }
echo "windows-screenshot: $out"
