#!/usr/bin/env bash
# Builds the .deb from the build folder, unpacks it into a temporary folder and checks that
# what it installs works: rwatch runs from it without help from LD_LIBRARY_PATH, the desktop
# entry validates, the icon and the man page are there, and the dependencies came from
# dpkg-shlibdeps.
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
for f in usr/bin/rwatch usr/share/applications/relaywatch.desktop \
  usr/share/icons/hicolor/scalable/apps/relaywatch.svg usr/share/man/man1/rwatch.1.gz; do
  [ -f "$root/$f" ] || fail "missing /$f"
done

version=$(env -u LD_LIBRARY_PATH "$root/usr/bin/rwatch" --version)
[ "$version" = "rwatch $(dpkg-deb -f "$deb" Version)" ] || fail "rwatch --version said '$version'"

desktop-file-validate "$root/usr/share/applications/relaywatch.desktop" \
  || fail "desktop entry does not validate"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = relaywatch ] || fail "package name"

zcat "$root/usr/share/man/man1/rwatch.1.gz" | grep -q -- 'tiles' || fail "man page lacks --tiles"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/relaywatch.svg" || fail "icon is no SVG"
echo "package-test: ok ($depends)"
