#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass the freedesktop validators and agree with
# each other and with the project.
#   test_desktop_metadata.sh <desktop file> <metainfo file> <project version>
set -euo pipefail
desktop=$1 metainfo=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
# --no-net: the validator would otherwise fetch the URLs it finds.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

id=$(basename "$desktop" .desktop)
value() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
[ "$(value Exec)" = lumo ] || fail "Exec is not the installed program: $(value Exec)"
[ "$(value Icon)" = "$id" ] || fail "Icon $(value Icon) is not the application id $id"
[ "$(value StartupWMClass)" = lumo ] || fail "StartupWMClass $(value StartupWMClass) is not lumo"
value 'Comment\[zh_CN\]' | grep -q . || fail "no Chinese comment"
value Comment | grep -q . || fail "no English comment"

grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metainfo"
echo "desktop entry and metainfo are valid"
