#!/usr/bin/env bash
# Builds the .deb from the build folder, unpacks it into a temporary folder and checks that
# what it installs works: rwatch runs from it without help from LD_LIBRARY_PATH, the desktop
# entry and the AppStream metadata validate, the icons and the man page are there, the binary is
# hardened and stripped, the dependencies came from dpkg-shlibdeps plus the fonts and the SQL
# driver, and lintian finds nothing. Then `cmake --install` right after a build of rwatch alone.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package-test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
icons=()
for size in 16 32 48 64 128 256; do
  icons+=("usr/share/icons/hicolor/${size}x${size}/apps/relaywatch.png")
done
for f in usr/bin/rwatch usr/share/applications/relaywatch.desktop \
  usr/share/icons/hicolor/scalable/apps/relaywatch.svg usr/share/man/man1/rwatch.1.gz \
  usr/share/doc/relaywatch/copyright usr/share/doc/relaywatch/changelog.gz \
  usr/share/metainfo/org.relaywatch.Relaywatch.metainfo.xml "${icons[@]}"; do
  [ -f "$root/$f" ] || fail "missing /$f"
done

version=$(env -u LD_LIBRARY_PATH "$root/usr/bin/rwatch" --version)
[ "$version" = "rwatch $(dpkg-deb -f "$deb" Version)" ] || fail "rwatch --version said '$version'"

desktop-file-validate "$root/usr/share/applications/relaywatch.desktop" \
  || fail "desktop entry does not validate"
appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/org.relaywatch.Relaywatch.metainfo.xml" \
  || fail "AppStream metadata does not validate"

for size in 16 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/relaywatch.png" \
    | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size} is no PNG of that size"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/relaywatch.svg" || fail "icon is no SVG"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libqt6sql6 libc6 libqt6sql6-sqlite fonts-dejavu-core; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *fonts-liberation2* ]] || fail "Recommends lacks fonts-liberation2"
[ "$(dpkg-deb -f "$deb" Package)" = relaywatch ] || fail "package name"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@]+@[^@]+\.[a-z]+\>$ && $maintainer != *localhost* ]] \
  || fail "Maintainer '$maintainer'"

# Hardened: position-independent, relocations read-only and bound at start, checked buffer
# functions; stripped of symbols and the compiler's notes.
binary="$root/usr/bin/rwatch"
# Whole outputs first: grep -q leaving a pipe early would fail the pipeline.
header=$(readelf -h "$binary")
segments=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary")
symbols=$(readelf --dyn-syms -W "$binary")
sections=$(readelf -SW "$binary")
grep -q 'Type: *DYN' <<<"$header" || fail "rwatch is not position-independent"
grep -q GNU_RELRO <<<"$segments" || fail "rwatch has no RELRO segment"
grep -q 'BIND_NOW' <<<"$dynamic" || fail "rwatch is not bound at start (-z now)"
grep -qE '__(snprintf|fprintf|memcpy|sprintf)_chk' <<<"$symbols" \
  || fail "rwatch calls no fortified function"
! grep -qE ' \.(symtab|comment) ' <<<"$sections" || fail "rwatch is not stripped"

man=$(zcat "$root/usr/share/man/man1/rwatch.1.gz")
for says in 'tiles\\-fallback' 'aprs\\-is' 'kiss\\-serial' 'EXIT STATUS' RWATCH_PASSCODE QT_QPA_PLATFORM \
  'WHEN FILES ARE WRITTEN' MBTiles; do
  grep -q -- "$says" <<<"$man" || fail "man page lacks $says"
done
! grep -q 'capture of TNC2 monitor lines and draws' <<<"$man" || fail "man page describes the old stand-in"
[ "$(grep -c 'Relaywatch: the digipeaters and IGates' <<<"$man")" -eq 0 ] \
  || fail "man page repeats its first line"

# lintian, at its default level and pedantic: nothing. (Run as root it says it should not be.)
lintian --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 \
  || { grep -v 'root privileges' "$work/lintian.log" >&2; fail "lintian found problems"; }

# `cmake --install` right after a build of rwatch alone (./run.sh): the install makes the man
# page, the icons and the changelog itself.
rm -f "$build/packaging/rwatch.1.gz" "$build/packaging/changelog.gz" "$build"/packaging/icons/*/relaywatch.png
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for f in bin/rwatch share/man/man1/rwatch.1.gz share/icons/hicolor/48x48/apps/relaywatch.png \
  share/doc/relaywatch/changelog.gz; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
done
echo "package-test: ok ($depends)"
