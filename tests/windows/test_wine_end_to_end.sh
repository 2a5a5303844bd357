#!/usr/bin/env bash
# Lumo.exe under Wine, as a user gets it: the install tree of the package, started from its own
# folder in a fresh Wine prefix, on the display of scripts/with-desktop --wm.
#   1. The first start shows the library window, creates %APPDATA%\lumoC\tessaly.sqlite and starts
#      the quick-bar child; the quick-bar hotkey (Alt+Shift+C) shows the quick bar while the library
#      window has the focus (Wine routes keys only to its own windows); a text an X client copies
#      becomes a clip; a second Lumo.exe hands over and exits 0 while the first stays. The first is
#      then killed (the set-up of step 2).
#   2. With "close the window" set to quit, a second start still holds the clip, closing its
#      window ends every Lumo process with exit code 0, and the database is intact.
# Prints the figures it measured as "figure:" lines.
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-wine-e2e.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
owner=
cleanup() {
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  pkill -9 -f "$(basename "$work")" 2>/dev/null || true
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "Lumo processes:" >&2
  pgrep -af "${tag:-lumo-wine-e2e}" >&2 || true
  exit 1
}
now() { date +%s%3N; }
# wait_for <milliseconds> <message> <command...>
wait_for() {
  local limit=$(( $(now) + $1 )) message=$2
  shift 2
  until "$@"; do
    [ "$(now)" -lt "$limit" ] || fail "$message"
    sleep 0.05
  done
}
[ -n "${DISPLAY:-}" ] || fail "no display: run inside scripts/with-desktop --wm"

cmake --install "$build" --prefix "$work/Lumo" >/dev/null
wineboot -i >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
roaming=$(ls -d "$WINEPREFIX"/drive_c/users/"$(id -un)"/AppData/Roaming)
db="$roaming/lumoC/tessaly.sqlite"
tag=$(basename "$work")

window() { xdotool search --onlyvisible --name '^Lumo$' 2>/dev/null | head -1; }
shown() { [ -n "$(window)" ]; }
quick_bar() { pgrep -f "$tag.*--quick-bar-window" >/dev/null; }
# The quick-bar child names the tree in its command line; the main process is started as ./Lumo.exe
# from inside it.
lumo_processes() { pgrep -f "$tag.*Lumo\.exe" || true; }
none_left() { [ -z "$(lumo_processes)" ] && ! kill -0 "$1" 2>/dev/null; }
query() { sqlite3 "file:$db?mode=ro" "$1" 2>/dev/null || true; }

# --- 1 ---
started=$(now)
(cd "$work/Lumo" && exec wine ./Lumo.exe) >"$work/first.log" 2>&1 &
first=$!
wait_for 60000 "the library window did not appear" shown
echo "figure: start to the library window shown: $(( $(now) - started )) ms"
wait_for 10000 "no database at %APPDATA%\\lumoC\\tessaly.sqlite" test -s "$db"
wait_for 30000 "the quick-bar child did not start" quick_bar
import -window root "$build/wine-library-window.png" 2>/dev/null || true

# The hotkeys are registered once the modules are known, after the window shows: a press that
# came too early is repeated, while the bar stays hidden (a second press would toggle it off).
bar() { xdotool search --onlyvisible --name '底部快捷栏' >/dev/null 2>&1; }
xdotool windowactivate --sync "$(window)" >/dev/null 2>&1 || true
pressed=$(now)
for _ in 1 2 3; do
  xdotool key --clearmodifiers alt+shift+c
  deadline=$(( $(now) + 10000 ))
  while ! bar && [ "$(now)" -lt "$deadline" ]; do sleep 0.1; done
  bar && break
done
bar || fail "the quick-bar hotkey did not show the quick bar"
echo "figure: quick-bar hotkey to the bar shown: $(( $(now) - pressed )) ms (first press after start)"

text="Lumo 端到端 $RANDOM$RANDOM"
copied=$(now)
# In the foreground (-quiet), so that it is this script's child and ends with it.
printf '%s' "$text" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
owner=$!
stored() { [ "$(query "SELECT COUNT(*) FROM clips WHERE deleted = 0 AND text = '$text'")" = 1 ]; }
wait_for 5000 "the copied text did not become a clip" stored
echo "figure: copy by an X client to the stored clip: $(( $(now) - copied )) ms"

second_started=$(now)
(cd "$work/Lumo" && exec timeout 60 wine ./Lumo.exe) >"$work/second.log" 2>&1 ||
  fail "the second Lumo.exe did not exit with 0"
echo "figure: second instance handing over: $(( $(now) - second_started )) ms"
kill -0 "$first" 2>/dev/null || fail "the first Lumo.exe ended when the second started"
shown || fail "the library window went away when the second Lumo.exe started"

kill -9 "$first"
wait "$first" 2>/dev/null || true
wait_for 20000 "Lumo processes outlived the killed main one" none_left "$first"
sqlite3 "$db" "INSERT OR REPLACE INTO settings (key, value) VALUES ('desktop', '{\"closeToTray\":false}')"

# --- 2 ---
(cd "$work/Lumo" && exec wine ./Lumo.exe) >"$work/third.log" 2>&1 &
third=$!
wait_for 60000 "the library window did not appear on the second start" shown
wait_for 30000 "the quick-bar child did not start on the second start" quick_bar
[ "$(query "SELECT COUNT(*) FROM clips WHERE deleted = 0 AND text = '$text'")" = 1 ] ||
  fail "the clip of the first start is gone"
xdotool windowactivate --sync "$(window)" >/dev/null 2>&1 || true
sleep 0.5
closed=$(now)
xdotool key --clearmodifiers alt+F4
status=0
wait "$third" || status=$?
[ "$status" = 0 ] || fail "Lumo.exe ended with exit code $status after its window was closed"
wait_for 20000 "Lumo processes outlived the main one" none_left "$third"
echo "figure: window closed to every process ended: $(( $(now) - closed )) ms"
[ ! -e "$db-journal" ] || fail "a journal was left beside the database"
[ "$(sqlite3 "file:$db?mode=ro" 'PRAGMA quick_check')" = ok ] || fail "the database is damaged"
echo "end to end under Wine: passed"
