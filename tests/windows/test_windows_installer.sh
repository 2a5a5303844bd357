#!/usr/bin/env bash
# The per-user installer of scripts/windows under Wine, made from this build's install tree: it
# installs into %LOCALAPPDATA%\Programs\Lumo without asking for rights, with a Start-menu entry and
# an entry in the installed programs; the uninstaller removes the program, those entries and the
# login start-up value, and leaves the user's data in %APPDATA%\lumoC as it was.
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-installer.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
quiet() { "$@" </dev/null >/dev/null 2>&1; }

cmake --install "$build" --prefix "$work/tree" --strip >/dev/null
makensis -V1 -DVERSION="$version" -DSTAGE="$work/tree" -DICON="$build/packaging/lumo.ico" \
  -DOUTFILE="$work/Lumo-setup.exe" "$source/packaging/windows/installer.nsi" >/dev/null
quiet wineboot -i
quiet wineserver -w
home="$WINEPREFIX/drive_c/users/$(id -un)"
programs="$home/AppData/Local/Programs/Lumo"
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumo.lnk"
data="$home/AppData/Roaming/lumoC"
mkdir -p "$data"
printf 'the user history' >"$data/tessaly.sqlite"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
quiet wine reg add "$run_key" /v lumoC /d '"C:\users\me\Lumo.exe" --hidden' /f
quiet wine reg add "$run_key" /v Other /d 'C:\other.exe' /f
registry() { quiet wineserver -w; cat "$WINEPREFIX/user.reg"; }

quiet wine "$work/Lumo-setup.exe" /S
quiet wineserver -w
[ -f "$programs/Lumo.exe" ] || fail "Lumo.exe is not in %LOCALAPPDATA%\\Programs\\Lumo"
[ -f "$programs/uninstall.exe" ] || fail "no uninstaller"
diff -r -x uninstall.exe "$work/tree" "$programs" >/dev/null || fail "the installed files differ from the package's"
[ -f "$menu" ] || fail "no Start-menu entry"
registry | grep -q '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Lumo\]' ||
  fail "no entry in the installed programs"
registry | grep -q "\"DisplayVersion\"=\"$version\"" || fail "the installed programs entry names no version"

quiet wine "$programs/uninstall.exe" /S
quiet wineserver -w
[ ! -e "$programs" ] || fail "the program folder is still there after uninstalling"
[ ! -e "$menu" ] || fail "the Start-menu entry is still there after uninstalling"
! registry | grep -q 'CurrentVersion\\\\Uninstall\\\\Lumo\]' || fail "the installed programs entry is still there"
! registry | grep -q '^"lumoC"=' || fail "the login start-up value is still there"
registry | grep -q '^"Other"=' || fail "another program's start-up value was removed"
[ "$(cat "$data/tessaly.sqlite")" = 'the user history' ] || fail "the user's data was changed"
echo "installer under Wine: passed"
