# Conventions of the Lumo build: how folders and features are added.

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt. A subfolder
# with C++ sources but no CMakeLists.txt stops the configuration, so nothing is skipped silently.
# Folders named in EXCLUDE are left to the caller.
function(lumo_add_subdirectories)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(name "${child}" NAME)
    if(NOT IS_DIRECTORY "${child}" OR name IN_LIST S_EXCLUDE)
      continue()
    endif()
    if(EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    else()
      file(GLOB_RECURSE sources "${child}/*.cpp" "${child}/*.c")
      if(sources)
        message(FATAL_ERROR "${child} holds sources but no CMakeLists.txt: it would never be built")
      endif()
    endif()
  endforeach()
endfunction()

# lumo_feature(<name> [DEPENDS <libraries>])
# Declares the feature in the current folder app/<name>/:
#   - the sources directly in the folder form the static library lumo_<name> (no widgets; links
#     lumo_core_base, Qt Gui and the libraries in DEPENDS);
#   - the sources in ui/ are the feature's screens and join lumo_screens, the static library the
#     application module lumo_app is made of.
# Sources are found by globbing: adding a file needs no CMake change.
function(lumo_feature name)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  file(GLOB core CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE screens CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h")
  if(core)
    add_library(lumo_${name} STATIC ${core})
    target_link_libraries(lumo_${name} PUBLIC lumo_core_base Qt6::Gui ${F_DEPENDS} PRIVATE lumo_warnings)
    set_property(GLOBAL APPEND PROPERTY LUMO_FEATURE_LIBRARIES lumo_${name})
  endif()
  if(screens)
    target_sources(lumo_screens PRIVATE ${screens})
    if(core)
      target_link_libraries(lumo_screens PUBLIC lumo_${name})
    endif()
  endif()
endfunction()

# lumo_add_test(NAME <name> SOURCES <files> [LIBS <libs>] [LABELS <labels>])
# One Qt Test executable per unit or feature. Tests labelled "x11", "e2e" or "keyring" need the
# private desktop of scripts/with-desktop (its display, or its keyring); all others run on the
# offscreen platform. Every test may reach loopback addresses only (LUMO_HTTP_LOOPBACK_ONLY).
#
# In the Windows build the tests run under Wine (cmake/LumoWindows.cmake): those that need a Linux
# desktop service ("x11", "e2e", "keyring") are left out unless they are also labelled "windows",
# which marks a test written for the Windows desktop; a left-out test is still declared (not
# built), so that the lines after it need no platform check.
function(lumo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(desktop_test FALSE)
  if("x11" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS OR "keyring" IN_LIST T_LABELS)
    set(desktop_test TRUE)
  endif()
  if(WIN32 AND desktop_test AND NOT "windows" IN_LIST T_LABELS)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test lumo_test_support ${T_LIBS} lumo_warnings)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test lumo_test_support ${T_LIBS} lumo_warnings)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "LUMO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "LUMO_BINARY_DIR=${PROJECT_BINARY_DIR}"
    "LUMO_HTTP_LOOPBACK_ONLY=1")
  if(WIN32)
    # As Lumo.exe does (host_main.cpp): no regular-expression JIT, whose per-thread stack crashes
    # worker threads as they end in the MinGW build.
    list(APPEND env "QT_ENABLE_REGEXP_JIT=0")
  endif()
  if(NOT desktop_test AND NOT "windows" IN_LIST T_LABELS)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  elseif(WIN32)
    # Not the private desktop's "xcb": under Wine the program is a Windows one.
    list(APPEND env "QT_QPA_PLATFORM=windows")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()

# lumo_add_fuzzer(NAME <name> SOURCES <files> LIBS <libs> CORPUS <folders> [DICT <file>])
# Also registers a CTest test (label "fuzz") that fuzzes for LUMO_FUZZ_SECONDS, starting from the
# seed folders in CORPUS (relative to the current source folder). New inputs go to a folder in the
# build tree, so the committed seeds stay as they are.
function(lumo_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;DICT" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "fuzz target ${F_NAME} names no seed folder (CORPUS)")
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)

  set(work "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus")
  set(arguments -max_total_time=${LUMO_FUZZ_SECONDS} -print_final_stats=1
    -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-)
  if(F_DICT)
    list(APPEND arguments -dict=${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT})
  endif()
  list(APPEND arguments "${work}")
  foreach(seeds IN LISTS F_CORPUS)
    list(APPEND arguments "${CMAKE_CURRENT_SOURCE_DIR}/${seeds}")
  endforeach()
  file(MAKE_DIRECTORY "${work}")
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${arguments})
  math(EXPR timeout "${LUMO_FUZZ_SECONDS} + 120")
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
endfunction()
