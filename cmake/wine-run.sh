#!/bin/sh
# Runs one Windows program under Wine in a Wine prefix of its own, created for the run in a
# temporary folder and removed afterwards, so no run sees what another registered.
# Exit code: the program's; 127 when Wine is not installed.
wine=""
for candidate in "${RELAYWATCH_WINE:-}" wine64 /usr/lib/wine/wine64 wine; do
  [ -n "$candidate" ] || continue
  if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: wine64 is not installed" >&2
  exit 127
fi
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

prefix=$(mktemp -d "${TMPDIR:-/tmp}/relaywatch-wine.XXXXXX") || exit 1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers while the prefix is made: they would ask or download.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="

# Ends this prefix's wineserver and whatever it still runs, then removes the prefix; also when
# the run is interrupted (a ctest timeout ends it with SIGTERM).
cleanup() {
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
  rm -rf "$prefix"
}
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 130' INT

# RELAYWATCH_WINE_GRAPHICS=null: windows without an X server (Wine's null graphics driver),
# set as the prefix's first command, before any program makes a window.
if [ -n "${RELAYWATCH_WINE_GRAPHICS:-}" ]; then
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$RELAYWATCH_WINE_GRAPHICS" /f \
    >/dev/null 2>&1
  # The prefix's desktop was made while the prefix was, before the key: start anew.
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
fi

"$wine" "$@"
status=$?
cleanup
exit $status
