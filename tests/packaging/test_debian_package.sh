#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it (never installs it) and checks its
# control fields, its file list, that the unpacked program runs, and that lintian finds no error.
#   test_debian_package.sh <build dir> <project version> <private library dir below the prefix>
#                          <version text the program shows>
set -euo pipefail
build=$1 version=$2 libdir=$3 shown=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, got: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "lumo_${version}_${arch}.deb" ] || fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
# Read whole before matching: with pipefail, a grep -q that stops early can break the pipe.
description=$(field Description)
grep -q 'clipboard manager' <<<"${description%%$'\n'*}" || fail "no short description"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"
depends=$(field Depends)
echo "Depends: $depends"
# From the binaries (dpkg-shlibdeps) and for recognition.
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6 \
  libsqlite3-0 libtesseract5 libxcb-xfixes0 libxcb-xinput0 tesseract-ocr-eng tesseract-ocr-chi-sim; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
# No maintainer scripts: triggers of the desktop database and the icon cache do their work.
dpkg-deb -I "$deb" | grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(pre|post)(inst|rm)' &&
  fail "the package has maintainer scripts"

dpkg-deb -x "$deb" "$work/root"
expected=(
  usr/bin/lumo
  "usr/$libdir/liblumo_app.so" "usr/$libdir/liblumo_channel.so" "usr/$libdir/liblumo_ocr_tesseract.so"
  usr/share/lumo/extensions/screenshot.lumoc-ext
  usr/share/applications/app.lumo.Lumo.desktop
  usr/share/metainfo/app.lumo.Lumo.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/app.lumo.Lumo.svg
  usr/share/man/man1/lumo.1.gz
  usr/share/doc/lumo/copyright usr/share/doc/lumo/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/app.lumo.Lumo.png")
done
(cd "$work/root" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files"; then
  fail "the package's files differ from the expected list (- expected, + packaged)"
fi
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
  fail "files not owned by root"
kind=$(file "$work/root/usr/bin/lumo")
grep -q 'stripped' <<<"$kind" && ! grep -q 'not stripped' <<<"$kind" ||
  fail "the program is not stripped"

# The unpacked tree runs where it lies.
[ "$(env -i PATH="$PATH" HOME="$work" "$work/root/usr/bin/lumo" --version)" = "Lumo $shown" ] ||
  fail "the unpacked lumo --version does not answer Lumo $shown"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
cat "$work/lintian.log"
echo "package $(basename "$deb") is complete"
