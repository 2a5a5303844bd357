# The Windows program: Lumo.exe with its icon, manifest and version record, and the install tree
# that the zip package and the installer are made of (scripts/windows): Lumo.exe at the top, the
# DLLs it loads, the Qt plug-ins it needs, Qt's Chinese texts and the read-only data.

set_target_properties(lumo PROPERTIES OUTPUT_NAME Lumo WIN32_EXECUTABLE TRUE)

# --- Resources ---
set(LUMO_ICO_FILE "${CMAKE_CURRENT_BINARY_DIR}/lumo.ico")
add_custom_command(OUTPUT ${LUMO_ICO_FILE}
  COMMAND lumo_render_icon ${icon_svg} ico ${LUMO_ICO_FILE}
  DEPENDS lumo_render_icon ${icon_svg}
  COMMENT "Rendering the program icon" VERBATIM)
add_custom_target(lumo_program_icon DEPENDS ${LUMO_ICO_FILE})
add_dependencies(lumo lumo_program_icon)
string(REPLACE "." "," LUMO_VERSION_COMMAS "${PROJECT_VERSION},0")
set(LUMO_VERSION_QUAD "${PROJECT_VERSION}.0")
set(LUMO_MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/lumo.manifest")
configure_file(windows/lumo.manifest ${LUMO_MANIFEST_FILE} @ONLY)
configure_file(windows/lumo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/lumo.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/lumo.rc PROPERTIES
  OBJECT_DEPENDS "${LUMO_ICO_FILE};${LUMO_MANIFEST_FILE}")
target_sources(lumo PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/lumo.rc)

# --- Read-only data, in the build tree as in the install tree ---
set(package_file "${LUMO_ASSETS_DIR}/extensions/screenshot.lumoc-ext")
configure_file(${package_file} ${LUMO_BUILD_DATADIR}/extensions/screenshot.lumoc-ext COPYONLY)
install(FILES ${package_file} DESTINATION ${LUMO_INSTALL_DATADIR}/extensions)

# Qt's own texts (context menus, file dialogs, standard buttons) in Chinese. The files are the
# same for every platform; Debian's qt6-translations-l10n has them.
set(LUMO_QT_TRANSLATIONS_DIR "/usr/share/qt6/translations" CACHE PATH
    "Folder holding Qt's qtbase_zh_CN.qm for the Windows package")
set(qt_translations
  "${LUMO_QT_TRANSLATIONS_DIR}/qt_zh_CN.qm" "${LUMO_QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm")
foreach(file IN LISTS qt_translations)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing (Debian package qt6-translations-l10n)")
  endif()
  get_filename_component(name "${file}" NAME)
  configure_file(${file} ${PROJECT_BINARY_DIR}/bin/translations/${name} COPYONLY)
endforeach()
install(FILES ${qt_translations} DESTINATION translations)

# --- The install tree ---
install(TARGETS lumo lumo_app lumo_channel RUNTIME DESTINATION .)

# Qt's plug-ins: the Windows platform, the native style, Schannel for https, the image formats
# and the SVG icon engine. Nothing else of the SDK's plug-ins is loaded.
set(sdk_plugins "${LUMO_WINDOWS_SDK_DIR}/plugins")
install(FILES ${sdk_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${sdk_plugins}/styles/qwindowsvistastyle.dll DESTINATION styles)
install(FILES ${sdk_plugins}/tls/qschannelbackend.dll DESTINATION tls)
install(FILES ${sdk_plugins}/iconengines/qsvgicon.dll DESTINATION iconengines)
file(GLOB image_plugins "${sdk_plugins}/imageformats/*.dll")
install(FILES ${image_plugins} DESTINATION imageformats)

# The DLLs the program, the module and the plug-ins load, found from their import tables in the
# SDK and the compiler's runtime; the system's own DLLs stay unresolved and are left out.
set(dll_dirs "${LUMO_WINDOWS_SDK_DIR}/bin" ${LUMO_MINGW_RUNTIME_DIRS})
install(CODE "
  cmake_policy(PUSH)
  cmake_policy(SET CMP0057 NEW)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
  set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(GLOB_RECURSE plugins \"\${prefix}/platforms/*.dll\" \"\${prefix}/styles/*.dll\"
       \"\${prefix}/tls/*.dll\" \"\${prefix}/iconengines/*.dll\" \"\${prefix}/imageformats/*.dll\")
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"\${prefix}/Lumo.exe\"
    LIBRARIES \"\${prefix}/lumo_app.dll\" \"\${prefix}/lumo_channel.dll\"
    MODULES \${plugins}
    DIRECTORIES ${dll_dirs}
    PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
  # Names come back in lower case, which the Linux file system does not match: look the
  # unresolved ones up by their lower-case names.
  set(found \${resolved})
  foreach(dir ${dll_dirs})
    file(GLOB candidates \"\${dir}/*.dll\")
    foreach(candidate IN LISTS candidates)
      get_filename_component(name \"\${candidate}\" NAME)
      string(TOLOWER \"\${name}\" lower)
      if(lower IN_LIST unresolved)
        list(APPEND found \"\${candidate}\")
        list(REMOVE_ITEM unresolved \"\${lower}\")
      endif()
    endforeach()
  endforeach()
  foreach(dll IN LISTS found)
    get_filename_component(name \"\${dll}\" NAME)
    if(NOT EXISTS \"\${prefix}/\${name}\")
      file(INSTALL \"\${dll}\" DESTINATION \"\${prefix}\")
      # The compiler's runtime comes with its debug information (libstdc++: 24 MB of 26).
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${prefix}/\${name}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endif()
  endforeach()
  cmake_policy(POP)
")
