# The Windows build: cross-built with mingw-w64 against the SDK of scripts/windows-sdk. Build steps
# and tests run the Windows programs under Wine through cmake/wine-run.in, in a Wine prefix of the
# build tree's own.

if(NOT WIN32)
  return()
endif()

# The SDK is the folder of the toolchain file, kept for later configure runs (the preset names it
# through the environment variable LUMO_WINDOWS_SDK_DIR, which scripts/windows sets).
get_filename_component(sdk "${CMAKE_TOOLCHAIN_FILE}" DIRECTORY)
if(EXISTS "${sdk}/toolchain.cmake")
  set(LUMO_WINDOWS_SDK_DIR "${sdk}" CACHE PATH "The Windows SDK (scripts/windows-sdk)" FORCE)
elseif(NOT EXISTS "${LUMO_WINDOWS_SDK_DIR}/toolchain.cmake")
  message(FATAL_ERROR "No Windows SDK: set LUMO_WINDOWS_SDK_DIR to the folder scripts/windows-sdk prints")
endif()
set(LUMO_MINGW_RUNTIME_DIRS
  /usr/lib/gcc/x86_64-w64-mingw32/12-posix
  /usr/x86_64-w64-mingw32/lib)

if(CMAKE_CROSSCOMPILING)
  find_program(LUMO_WINE wine)
  if(LUMO_WINE)
    set(LUMO_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine-prefix")
    set(wine_dirs)
    foreach(dir "${PROJECT_BINARY_DIR}/bin" "${LUMO_WINDOWS_SDK_DIR}/bin" ${LUMO_MINGW_RUNTIME_DIRS})
      string(REPLACE "/" "\\" dir "Z:${dir}")
      list(APPEND wine_dirs "${dir}")
    endforeach()
    list(JOIN wine_dirs ";" LUMO_WINE_PATH)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  else()
    message(STATUS "wine not found: the Windows programs are built but not run")
  endif()
endif()

# GCC 12 reports false overlaps in std::string's inlined copies at -O2 and above (GCC bug 105329),
# seen here only in the mingw-w64 build.
target_compile_options(lumo_warnings INTERFACE -Wno-restrict)
