#!/usr/bin/env bash
# Writes docs/host-window.png and docs/feeds-dialog.png: rwatch on a real X server (Xvfb), as a
# desktop user meets it, with an APRS-IS server and a KISS TNC set up in its Feeds dialog, both
# served on loopback by scripts/loopback-feeds.py from the demo capture. Settings, data and
# cache live in a temporary home; nothing reaches the network beyond 127.0.0.1.
# Needs xvfb, xdotool and imagemagick (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel 3 --target rwatch

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 scripts/loopback-feeds.py demo/capture.tnc2 >"$work/ports" &
pids+=($!)
for _ in $(seq 100); do [ "$(wc -l <"$work/ports")" -ge 2 ] && break; sleep 0.1; done
aprsis=$(awk '$1 == "aprs-is" { print $2 }' "$work/ports")
kiss=$(awk '$1 == "kiss" { print $2 }' "$work/ports")

# The feeds as the Feeds dialog saves them.
mkdir -p "$work/home/.config/Relaywatch"
cat >"$work/home/.config/Relaywatch/rwatch.conf" <<CONF
[feeds]
feed\\1\\kind=aprs-is
feed\\1\\enabled=true
feed\\1\\address=127.0.0.1:$aprsis
feed\\1\\call=N0CALL
feed\\1\\filter=r/52.1/-1.9/100
feed\\1\\passcodeFile=
feed\\2\\kind=kiss
feed\\2\\enabled=true
feed\\2\\address=127.0.0.1:$kiss
feed\\size=2
offered=true
CONF

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -noreset -nolisten tcp -screen 0 1600x900x24 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 20 -u "$displayfd" number
export DISPLAY=":$number"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" build/app/rwatch --tiles none 2>"$work/rwatch.err" &
pids+=($!)
for _ in $(seq 200); do
  [ "$(grep -c ': connected to 127.0.0.1' "$work/rwatch.err" || true)" -ge 2 ] && break
  sleep 0.1
done
# The list shows the stations heard at its one-minute refresh; then a double-click on the
# twelfth row (N0CALL-4, heard through three digipeaters and two IGates) plots it on the
# host's map.
sleep 62
form=$(xdotool search --sync --name '^Relaywatch' | grep -v "^$(xdotool search --name '^Relaywatch map$' | head -1)\$" | head -1)
xdotool mousemove --window "$form" 60 175 click --repeat 2 --delay 80 1
sleep 3
map=$(xdotool search --sync --name '^Relaywatch map$' | head -1)
import -window "$map" docs/host-window.png

# Settings > Feeds..., as a user opens it.
xdotool windowfocus --sync "$map"
xdotool key --window "$map" alt+s
sleep 0.5
xdotool key f
dialog=$(xdotool search --sync --name '^Feeds$' | head -1)
sleep 1
import -window "$dialog" docs/feeds-dialog.png
sed -n '1,12p' "$work/rwatch.err"
echo "wrote docs/host-window.png and docs/feeds-dialog.png"
