#!/usr/bin/env bash
# scripts/check-layering on small stand-in trees: the clean tree passes; every crossing include,
# every library named but declared nowhere, a file of no library, a loop of libraries, a ui folder
# without its place and a tree without libraries fail with status 1 and one line per fault on
# stderr. The stand-in's lumo_feature convention is the repository's cmake/LumoProject.cmake.
#   test_check_layering.sh <scripts/check-layering>
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
convention=$(dirname "$script")/../cmake/LumoProject.cmake
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT

# The clean tree: channel, core, two features (library over store), screens over theme, a host
# with a platform library whose Win32 sources are globbed in one branch of an if().
put() { # $1: path in the clean tree, stdin: content
    mkdir -p "$w/clean/$(dirname "$1")"
    cat >"$w/clean/$1"
}
mkdir -p "$w/clean/cmake"
cp "$convention" "$w/clean/cmake/LumoProject.cmake"
put CMakeLists.txt <<'EOF'
add_library(lumo_warnings INTERFACE)
add_subdirectory(channel)
add_subdirectory(app)
add_subdirectory(host)
EOF
put channel/CMakeLists.txt <<'EOF'
add_library(lumo_channel SHARED
  channel.h channel.cpp
)
target_link_libraries(lumo_channel PUBLIC Qt6::Core PRIVATE lumo_warnings)
EOF
put channel/channel.h <<<'#pragma once'
put channel/channel.cpp <<<'#include "channel/channel.h"'
put app/CMakeLists.txt <<'EOF'
add_subdirectory(core)
# From the bottom up.
set(LUMO_UI_LAYERS theme library)
add_library(lumo_app_entry INTERFACE app_entry.h)
add_library(lumo_screens STATIC app_entry.h app_entry.cpp)
target_link_libraries(lumo_screens PUBLIC lumo_core_base lumo_channel Qt6::Widgets PRIVATE lumo_warnings)
lumo_add_subdirectories(EXCLUDE core)
get_property(features GLOBAL PROPERTY LUMO_FEATURE_LIBRARIES)
add_library(lumo_core INTERFACE)
target_link_libraries(lumo_core INTERFACE lumo_core_base ${features})
target_link_libraries(lumo_screens PUBLIC lumo_core)
add_library(lumo_app SHARED app_entry.h)
target_link_libraries(lumo_app PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumo_screens>" lumo_warnings)
EOF
put app/app_entry.h <<<'#pragma once'
put app/app_entry.cpp <<'EOF'
#include "app/app_entry.h"
#include "app/library/ui/library_page.h"
EOF
put app/core/CMakeLists.txt <<'EOF'
file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
add_library(lumo_core_base STATIC ${sources})
target_link_libraries(lumo_core_base
  PUBLIC Qt6::Core lumo_channel
  PRIVATE lumo_warnings)
EOF
put app/core/task.h <<<'#include "channel/channel.h"'
put app/core/task.cpp <<<'#include "app/core/task.h"'
put app/store/CMakeLists.txt <<<'lumo_feature(store DEPENDS SQLiteCpp)'
put app/store/store.h <<<'#include "app/core/task.h"'
put app/store/store.cpp <<'EOF'
#include "app/store/store.h"

#include <QString>
#include <sqlite3.h>
EOF
put app/library/CMakeLists.txt <<'EOF'
# The library (core) and its page (ui).
lumo_feature(library DEPENDS
  lumo_store Qt6::Concurrent)
EOF
put app/library/library.h <<<'#include "app/store/store.h"'
put app/library/library.cpp <<'EOF'
#include "app/library/library.h"
#include "app/core/task.h"
EOF
put app/library/ui/library_page.h <<<'#include "app/theme/ui/card.h"'
put app/library/ui/library_page.cpp <<'EOF'
#include "app/library/ui/library_page.h"
#include "app/library/library.h"
#include "app/store/store.h"
#include "library_page.moc"
EOF
put app/theme/CMakeLists.txt <<<'lumo_feature(theme)'
put app/theme/ui/card.h <<<'#include "app/core/task.h"'
put app/theme/ui/card.cpp <<<'#include "app/theme/ui/card.h"'
put host/CMakeLists.txt <<'EOF'
set(LUMO_PLATFORM_SOURCES platform/desktop.h)
if(LUMO_PLATFORM STREQUAL "x11")
  list(APPEND LUMO_PLATFORM_SOURCES platform/x11/desktop_x11.cpp)
elseif(LUMO_PLATFORM STREQUAL "win32")
  file(GLOB win32_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/*.h")
  list(APPEND LUMO_PLATFORM_SOURCES ${win32_sources})
endif()
add_library(lumo_host_platform STATIC ${LUMO_PLATFORM_SOURCES})
add_library(lumo_host STATIC host.h host.cpp)
target_link_libraries(lumo_host PUBLIC lumo_channel lumo_host_platform PRIVATE lumo_app_entry)
add_executable(lumo main.cpp)
target_link_libraries(lumo PRIVATE lumo_host lumo_app)
EOF
put host/platform/desktop.h <<<'#pragma once'
put host/platform/x11/desktop_x11.cpp <<<'#include "host/platform/desktop.h"'
put host/platform/win32/desktop_win32.h <<<'#include "host/platform/desktop.h"'
put host/platform/win32/desktop_win32.cpp <<'EOF'
#include "host/platform/win32/desktop_win32.h"
#include <windows.h>
EOF
put host/host.h <<<'#include "channel/channel.h"'
put host/host.cpp <<'EOF'
#include "host/host.h"
#include "host/platform/desktop.h"
#include "app/app_entry.h"
EOF
put host/main.cpp <<'EOF'
#include "app/app_entry.h"
#include "host/host.h"
EOF

# Runs the script on a copy of the clean tree changed by the command given: $err, $status.
check() { # $1: case name, $2...: a command run inside the copy
    case_name=$1
    shift
    rm -rf "$w/tree"
    cp -r "$w/clean" "$w/tree"
    (cd "$w/tree" && "$@")
    set +e
    "$script" "$w/tree" >"$w/out" 2>"$w/err"
    status=$?
    set -e
    err=$(cat "$w/err")
    [ ! -s "$w/out" ] || fail "$case_name: printed on stdout: $(cat "$w/out")"
}
expect_pass() {
    check "$@"
    [ "$status" -eq 0 ] || fail "$case_name: exit status $status, not 0 (stderr: $err)"
    [ -z "$err" ] || fail "$case_name: said \"$err\""
    echo "ok: $case_name"
}
expect_fail() { # $1: case name, $2: the one line expected on stderr, $3...: the change
    local name=$1 line=$2
    shift 2
    check "$name" "$@"
    [ "$status" -eq 1 ] || fail "$case_name: exit status $status, not 1 (stderr: $err)"
    [ "$err" = "check-layering: $line" ] ||
        fail "$case_name: stderr is \"$err\", not the one line \"check-layering: $line\""
    echo "ok: $case_name: $err"
}
add_line() { # $1: file, $2: line appended
    mkdir -p "$(dirname "$1")"
    echo "$2" >>"$1"
}

expect_pass "the clean tree" true
expect_pass "a ui folder includes one below it" add_line app/library/ui/library_page.cpp '#include "app/theme/ui/card.h"'
expect_pass "a relative include of the same folder" add_line app/library/library.cpp '#include "library.h"'

expect_fail "a feature includes a feature it does not depend on" \
    'app/store/store.cpp:5: includes app/library/library.h of lumo_library, but lumo_store does not depend on it' \
    add_line app/store/store.cpp '#include "app/library/library.h"'
expect_fail "core includes a feature" \
    'app/core/task.cpp:2: includes app/store/store.h of lumo_store, but lumo_core_base does not depend on it' \
    add_line app/core/task.cpp '#include "app/store/store.h"'
expect_fail "a Win32 platform source includes the host" \
    'host/platform/win32/desktop_win32.cpp:3: includes host/host.h of lumo_host, but lumo_host_platform does not depend on it' \
    add_line host/platform/win32/desktop_win32.cpp '#include "host/host.h"'
expect_fail "the host includes a screen of the module" \
    'host/host.cpp:4: includes app/library/ui/library_page.h of lumo_screens, but lumo_host does not depend on it' \
    add_line host/host.cpp '#include "app/library/ui/library_page.h"'
expect_fail "a ui folder includes one above it" \
    'app/theme/ui/card.cpp:2: includes app/library/ui/library_page.h: app/theme/ui is below app/library/ui in LUMO_UI_LAYERS' \
    add_line app/theme/ui/card.cpp '#include "app/library/ui/library_page.h"'

# A layer rule and the library rule both broken: one line each.
check "a core file includes a screen" add_line app/library/library.cpp '#include "app/theme/ui/card.h"'
[ "$status" -eq 1 ] || fail "$case_name: exit status $status, not 1"
[ "$err" = "check-layering: app/library/library.cpp:3: includes app/theme/ui/card.h: a core file never includes a screen
check-layering: app/library/library.cpp:3: includes app/theme/ui/card.h of lumo_screens, but lumo_library does not depend on it" ] ||
    fail "$case_name: stderr is \"$err\""
echo "ok: $case_name"
check "app includes the host" add_line app/store/store.cpp '#include <host/host.h>'
if [ "$status" -ne 1 ] || [[ $err != "check-layering: app/store/store.cpp:5: includes host/host.h: app/ never includes host/"* ]]; then
    fail "$case_name: status $status, stderr \"$err\""
fi
echo "ok: $case_name"
check "channel includes the core" add_line channel/channel.cpp '#include "app/core/task.h"'
if [ "$status" -ne 1 ] || [[ $err != "check-layering: channel/channel.cpp:2: includes app/core/task.h: channel/ is below app/ and host/ and includes neither"* ]]; then
    fail "$case_name: status $status, stderr \"$err\""
fi
echo "ok: $case_name"

expect_fail "a header that is not in the tree" \
    'app/library/library.cpp:3: includes app/store/gone.h, which is not in the tree' \
    add_line app/library/library.cpp '#include "app/store/gone.h"'
expect_fail "an unknown library" \
    'lumo_library depends on lumo_nothing, a library no CMake file of app/, channel/ or host/ declares' \
    sed -i 's/lumo_store Qt6::Concurrent/lumo_store lumo_nothing Qt6::Concurrent/' app/library/CMakeLists.txt
expect_fail "a dependency on a feature of screens only" \
    'lumo_library depends on lumo_theme, which is not made: its feature has screens only' \
    sed -i 's/lumo_store Qt6::Concurrent/lumo_store lumo_theme Qt6::Concurrent/' app/library/CMakeLists.txt
expect_fail "a link of a library declared nowhere" \
    'lumo_gone links libraries but no CMake file declares it' \
    add_line host/CMakeLists.txt 'target_link_libraries(lumo_gone PRIVATE lumo_host)'
expect_fail "a file of no library" \
    'host/stray.cpp: belongs to no library (no CMake file of app/, channel/ or host/ lists it)' \
    add_line host/stray.cpp '#include "host/host.h"'
expect_fail "a loop of libraries" \
    'these libraries depend on each other in a loop: lumo_library, lumo_store' \
    sed -i 's/DEPENDS SQLiteCpp/DEPENDS lumo_library/' app/store/CMakeLists.txt
expect_fail "a ui folder without its place" \
    'app/store/ui has no place in LUMO_UI_LAYERS (app/CMakeLists.txt)' \
    add_line app/store/ui/store_page.cpp '#include "app/store/store.h"'
expect_fail "a place without its ui folder" \
    'LUMO_UI_LAYERS names gone, but there is no app/gone/ui' \
    sed -i 's/set(LUMO_UI_LAYERS theme library)/set(LUMO_UI_LAYERS gone theme library)/' app/CMakeLists.txt
expect_fail "no order of the ui folders" \
    'app/CMakeLists.txt declares no LUMO_UI_LAYERS, the order of the ui folders' \
    sed -i '/LUMO_UI_LAYERS/d' app/CMakeLists.txt
# shellcheck disable=SC2016 # CMake's own ${name}
expect_fail "a changed lumo_feature convention" \
    'cmake/LumoProject.cmake no longer holds "target_link_libraries(lumo_${name} PUBLIC lumo_core_base": lumo_feature changed; teach scripts/check-layering the new convention' \
    sed -i 's/target_link_libraries(lumo_${name} PUBLIC lumo_core_base/target_link_libraries(lumo_${name} PUBLIC lumo_base/' cmake/LumoProject.cmake
expect_fail "sources without CMake files" \
    'no library declared in the CMake files of app/, channel/ and host/' \
    sh -c 'find . -name CMakeLists.txt -delete'
expect_fail "a tree without sources" "no app/, channel/ or host/ folder in $w/tree" \
    rm -rf app channel host
echo "all cases passed"
