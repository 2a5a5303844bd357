#!/usr/bin/env bash
# scripts/windows-sdk with good and bad SDKs: a folder, an archive named by LUMO_WINDOWS_SDK, the
# prebuilt archive beside the repository. Every bad one ends with status 1, nothing on stdout,
# one line on stderr, and no SDK in the cache that was not there before. The SDKs here are
# small stand-ins with the files the script checks for; the build from source is not run.
#   test_windows_sdk.sh <scripts/windows-sdk>
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
export XDG_CACHE_HOME=$w/cache
export LUMO_WINDOWS_SDK_NO_INSTALL=1 # a test never installs packages
unset LUMO_WINDOWS_SDK
cache=$XDG_CACHE_HOME/lumo/windows-sdk-1

# Runs the script (or $run_script) in $w with the given environment: $out, $err, $status.
run_script=$script
run_args=()
run() {
  set +e
  (cd "$w" && env "$@" "$run_script" "${run_args[@]}" >"$w/out" 2>"$w/err")
  status=$?
  set -e
  out=$(cat "$w/out")
  err=$(cat "$w/err")
}

# Nothing but complete SDKs in the cache: no temporary folder, no folder without its marker.
cache_clean() {
  local e
  [ -d "$XDG_CACHE_HOME/lumo" ] || return 0
  for e in "$XDG_CACHE_HOME/lumo"/* "$XDG_CACHE_HOME/lumo"/.[!.]*; do
    [ -e "$e" ] || continue
    case $(basename "$e") in
    windows-sdk-1.lock | windows-sdk-1-build.log) ;;
    windows-sdk-1) [ -f "$e/.lumo-sdk-origin" ] && [ -f "$e/toolchain.cmake" ] || fail "$e is an incomplete SDK" ;;
    *) fail "the cache holds $(basename "$e") after: $case_name" ;;
    esac
  done
}

expect_fail() { # $1: case name, $2: how the message begins (* matches anything), $3...: environment
  case_name=$1
  local pattern=$2
  shift 2
  run "$@"
  [ "$status" -eq 1 ] || fail "$case_name: exit status $status, not 1 (stderr: $err)"
  [ -z "$out" ] || fail "$case_name: printed \"$out\" on stdout"
  [ "$(wc -l <"$w/err")" -eq 1 ] || fail "$case_name: not one line on stderr: $err"
  # shellcheck disable=SC2053 # the pattern's * matches anything
  [[ $err == "windows-sdk: "$pattern* ]] || fail "$case_name: the message \"$err\" does not match \"$pattern\""
  cache_clean
  echo "ok: $case_name: $err"
}

expect_path() { # $1: case name, $2: the path expected on stdout, $3...: environment
  case_name=$1
  local want=$2
  shift 2
  run "$@"
  [ "$status" -eq 0 ] || fail "$case_name: exit status $status (stderr: $err)"
  [ "$out" = "$want" ] || fail "$case_name: printed \"$out\", not \"$want\""
  cache_clean
  echo "ok: $case_name"
}

# A stand-in SDK: the files Lumo's build needs, each with some content.
make_sdk() { # $1: folder
  local f
  for f in toolchain.cmake \
    lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Core/Qt6CoreConfig.cmake \
    lib/cmake/Qt6Gui/Qt6GuiConfig.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake \
    lib/cmake/Qt6Network/Qt6NetworkConfig.cmake lib/cmake/Qt6Concurrent/Qt6ConcurrentConfig.cmake \
    lib/cmake/Qt6Svg/Qt6SvgConfig.cmake lib/cmake/Qt6Test/Qt6TestConfig.cmake \
    lib/cmake/QCoro6/QCoro6Config.cmake lib/cmake/Qt6Keychain/Qt6KeychainConfig.cmake \
    lib/cmake/SQLiteCpp/SQLiteCppConfig.cmake share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake \
    include/sqlite3.h lib/libsqlite3.dll.a bin/sqlite3.dll \
    include/openssl/evp.h lib/libcrypto.dll.a bin/libcrypto-3-x64.dll \
    bin/Qt6Core.dll plugins/platforms/qwindows.dll plugins/tls/qschannelbackend.dll \
    plugins/imageformats/qsvg.dll plugins/iconengines/qsvgicon.dll plugins/styles/qwindowsvistastyle.dll; do
    mkdir -p "$1/$(dirname "$f")"
    head -c 4096 /dev/urandom >"$1/$f"
  done
}
pack() { # $1: folder holding the SDK folder, $2: the SDK folder's name, $3: archive
  tar -C "$1" -cf - "$2" | zstd -q -o "$3"
}

# The tools the script checks for must be there, or nothing below can pass.
make_sdk "$w/good"
run LUMO_WINDOWS_SDK="$w/good"
if [ "$status" -ne 0 ] && grep -qE 'is missing; install the Debian package|are missing; install them' "$w/err"; then
  echo "SKIP: the Windows cross tools are not installed: $err"
  exit 77
fi

# --- LUMO_WINDOWS_SDK as a folder: used where it is, the cache untouched.
expect_path "a good folder" "$w/good" LUMO_WINDOWS_SDK="$w/good"
expect_path "a good folder, relative" "$w/good" LUMO_WINDOWS_SDK=good
[ ! -e "$cache" ] || fail "a folder SDK was copied into the cache"
[ -z "$err" ] || fail "a good folder printed on stderr: $err"

mkdir -p "$w/no-toolchain/lib/cmake"
expect_fail "a folder without toolchain.cmake" \
  "LUMO_WINDOWS_SDK=$w/no-toolchain is a folder without toolchain.cmake" LUMO_WINDOWS_SDK="$w/no-toolchain"
cp -r "$w/good" "$w/no-qt" && rm -r "$w/no-qt/lib/cmake/Qt6Core"
expect_fail "a folder lacking Qt" "LUMO_WINDOWS_SDK=$w/no-qt is not a complete Windows SDK: it lacks lib/cmake/Qt6Core/Qt6CoreConfig.cmake" \
  LUMO_WINDOWS_SDK="$w/no-qt"
expect_fail "a path that does not exist" "LUMO_WINDOWS_SDK=$w/nothing.tar.zst is neither a folder holding toolchain.cmake nor a readable .tar.zst" \
  LUMO_WINDOWS_SDK="$w/nothing.tar.zst"
echo zip >"$w/sdk.zip"
expect_fail "a file that is no .tar.zst" "LUMO_WINDOWS_SDK=$w/sdk.zip is neither a folder holding toolchain.cmake nor a readable .tar.zst" \
  LUMO_WINDOWS_SDK="$w/sdk.zip"

# --- LUMO_WINDOWS_SDK as an archive: unpacked into the cache once.
mkdir -p "$w/given" "$w/pack"
cp -r "$w/good" "$w/pack/my-sdk"
pack "$w/pack" my-sdk "$w/given/my-sdk.tar.zst"
(cd "$w/given" && sha256sum my-sdk.tar.zst >SHA256SUMS)
sum=$(cut -d' ' -f1 "$w/given/SHA256SUMS")
expect_path "a good archive" "$cache" LUMO_WINDOWS_SDK="$w/given/my-sdk.tar.zst"
[ "$(head -n1 "$cache/.lumo-sdk-origin")" = "archive sha256=$sum" ] || fail "the marker does not record the checksum"
cmp -s "$cache/lib/cmake/Qt6/Qt6Config.cmake" "$w/good/lib/cmake/Qt6/Qt6Config.cmake" || fail "the cached SDK differs from the archive"
touch "$cache/kept"
expect_path "the same archive again" "$cache" LUMO_WINDOWS_SDK="$w/given/my-sdk.tar.zst"
[ -e "$cache/kept" ] || fail "a second run unpacked the archive again"
[ -z "$err" ] || fail "a second run printed on stderr: $err"

# A byte changed in the middle: SHA256SUMS beside it no longer matches. The cached SDK stays.
mkdir "$w/bad-sum"
cp "$w/given/my-sdk.tar.zst" "$w/given/SHA256SUMS" "$w/bad-sum/"
size=$(stat -c %s "$w/bad-sum/my-sdk.tar.zst")
printf '\xff' | dd of="$w/bad-sum/my-sdk.tar.zst" bs=1 seek=$((size / 2)) conv=notrunc status=none
cmp -s "$w/bad-sum/my-sdk.tar.zst" "$w/given/my-sdk.tar.zst" && printf '\x00' |
  dd of="$w/bad-sum/my-sdk.tar.zst" bs=1 seek=$((size / 2)) conv=notrunc status=none
expect_fail "an archive with a wrong checksum" \
  "$w/bad-sum/my-sdk.tar.zst does not match its checksum in $w/bad-sum/SHA256SUMS" LUMO_WINDOWS_SDK="$w/bad-sum/my-sdk.tar.zst"
[ -e "$cache/kept" ] || fail "a failed run removed the SDK cached before"

# Without SHA256SUMS the damage shows when unpacking.
rm -r "$cache"
rm "$w/bad-sum/SHA256SUMS"
expect_fail "a damaged archive without SHA256SUMS" "$w/bad-sum/my-sdk.tar.zst is damaged" \
  LUMO_WINDOWS_SDK="$w/bad-sum/my-sdk.tar.zst"
head -c $((size / 2)) "$w/given/my-sdk.tar.zst" >"$w/truncated.tar.zst"
expect_fail "a truncated archive" "$w/truncated.tar.zst is damaged" LUMO_WINDOWS_SDK="$w/truncated.tar.zst"
[ ! -e "$cache" ] || fail "a damaged archive left an SDK in the cache"

mkdir -p "$w/pack2/other/lib"
echo x >"$w/pack2/other/lib/x"
pack "$w/pack2" other "$w/other.tar.zst"
expect_fail "an archive without toolchain.cmake" "$w/other.tar.zst holds no toolchain.cmake" \
  LUMO_WINDOWS_SDK="$w/other.tar.zst"
rm "$w/pack/my-sdk/plugins/platforms/qwindows.dll"
pack "$w/pack" my-sdk "$w/incomplete.tar.zst"
expect_fail "an archive lacking the Windows platform plug-in" \
  "$w/incomplete.tar.zst is not a complete Windows SDK: it lacks plugins/platforms/qwindows.dll" \
  LUMO_WINDOWS_SDK="$w/incomplete.tar.zst"

# What an interrupted run left beside the cache is never taken for an SDK, and goes.
mkdir -p "$XDG_CACHE_HOME/lumo/.windows-sdk-1.tmp.abcdef"
cp -r "$w/good" "$XDG_CACHE_HOME/lumo/.windows-sdk-1.tmp.abcdef/sdk"
expect_path "an archive after an interrupted run" "$cache" LUMO_WINDOWS_SDK="$w/given/my-sdk.tar.zst"
rm -r "$cache"

# --- The prebuilt archive in ../shared/windows-sdk/ beside a repository copy.
mkdir -p "$w/tree/repo/scripts" "$w/tree/shared/windows-sdk" "$w/pack3"
cp "$script" "$w/tree/repo/scripts/windows-sdk"
cp -r "$w/good" "$w/pack3/lumo-windows-sdk-1"
prebuilt=$w/tree/shared/windows-sdk/lumo-windows-sdk-1.tar.zst
pack "$w/pack3" lumo-windows-sdk-1 "$prebuilt"
(cd "$w/tree/shared/windows-sdk" && sha256sum lumo-windows-sdk-1.tar.zst >SHA256SUMS)
run_script=$w/tree/repo/scripts/windows-sdk
expect_path "the prebuilt archive" "$cache"
[ "$(head -n1 "$cache/.lumo-sdk-origin")" = "archive sha256=$(sha256sum <"$prebuilt" | cut -d' ' -f1)" ] ||
  fail "the marker does not record the prebuilt archive's checksum"
touch "$cache/kept"
expect_path "the prebuilt archive again" "$cache"
[ -e "$cache/kept" ] || fail "a second run unpacked the prebuilt archive again"
rm -r "$cache"

good_size=$(stat -c %s "$prebuilt")
printf 'x' | dd of="$prebuilt" bs=1 seek=$((good_size - 10)) conv=notrunc status=none
expect_fail "the prebuilt archive with a wrong checksum" \
  "$prebuilt does not match its checksum in $w/tree/shared/windows-sdk/SHA256SUMS"
: >"$w/tree/shared/windows-sdk/SHA256SUMS"
expect_fail "the prebuilt archive without its checksum" \
  "$w/tree/shared/windows-sdk/SHA256SUMS does not list lumo-windows-sdk-1.tar.zst"
[ ! -e "$cache" ] || fail "a bad prebuilt archive left an SDK in the cache"

# No prebuilt archive: the build from source needs the upstream archives, checked before it starts.
rm "$prebuilt" "$w/tree/shared/windows-sdk/SHA256SUMS"
sources=$w/tree/shared/windows-sdk/sources
expect_fail "neither a prebuilt archive nor the sources" \
  "there is no prebuilt SDK at $prebuilt, and to build it from source $sources/qcoro-0.8.0.tar.gz is missing; put QCoro's v0.8.0 source archive there (SHA-256 49b9e04c88e0*)"
mkdir "$sources"
echo "not qcoro" >"$sources/qcoro-0.8.0.tar.gz"
run_args=(--from-source)
expect_fail "a damaged upstream archive" \
  "$sources/qcoro-0.8.0.tar.gz is not QCoro's v0.8.0 source archive: its SHA-256 is not 49b9e04c88e0*; get it again"
run_args=()
# An SDK cached before serves when there is no archive to take.
expect_path "an archive, from the repository copy" "$cache" LUMO_WINDOWS_SDK="$w/given/my-sdk.tar.zst"
expect_path "the cached SDK without a prebuilt archive" "$cache"
[ -z "$err" ] || fail "the cached SDK printed on stderr: $err"
run_script=$script

# --- A missing cross tool: a PATH with every program but the C++ cross compiler.
mkdir "$w/bin"
ln -s /usr/sbin/* "$w/bin/"
ln -sf /usr/bin/* "$w/bin/"
rm "$w/bin/x86_64-w64-mingw32-g++-posix"
expect_fail "a missing cross compiler" \
  "x86_64-w64-mingw32-g++-posix is missing; install the Debian package g++-mingw-w64-x86-64-posix" \
  PATH="$w/bin" LUMO_WINDOWS_SDK="$w/good"
# A dpkg that knows no package: the script names what it would install, and installs nothing.
# The link goes first: writing through it would overwrite the real program.
rm "$w/bin/dpkg-query"
printf '#!/bin/sh\nexit 1\n' >"$w/bin/dpkg-query"
chmod +x "$w/bin/dpkg-query"
expect_fail "missing Debian packages" "the Debian packages g++-mingw-w64-x86-64-posix * are missing; install them with: sudo apt-get install" \
  PATH="$w/bin" LUMO_WINDOWS_SDK="$w/good"

echo "all windows-sdk cases passed"
