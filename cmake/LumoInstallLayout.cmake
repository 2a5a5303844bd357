# Where an installed Lumo keeps its files. The executable finds its private libraries, the
# recognition plug-in and its data relative to its own directory, so an installed tree works
# wherever it is unpacked. The build tree keeps the same relative places, so the built program
# finds them the same way.
include(GNUInstallDirs)

# Private libraries depend on the architecture: below the multiarch directory where there is one
# (Debian: lib/x86_64-linux-gnu/lumo), which is also outside the linker's search path.
if(WIN32)
  # A Windows program keeps its DLLs beside the executable, which lies at the top of the tree;
  # read-only data goes in data\.
  set(CMAKE_INSTALL_BINDIR ".")
  set(LUMO_INSTALL_PRIVATE_LIBDIR ".")
  set(LUMO_INSTALL_DATADIR "data")
elseif(CMAKE_LIBRARY_ARCHITECTURE)
  set(LUMO_INSTALL_PRIVATE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/lumo")
  set(LUMO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/lumo")
else()
  set(LUMO_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/lumo")
  set(LUMO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/lumo")
endif()
foreach(dir CMAKE_INSTALL_BINDIR LUMO_INSTALL_PRIVATE_LIBDIR LUMO_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} (${${dir}}) must be relative to the prefix: the install is relocatable")
  endif()
endforeach()

# Relative to the executable's directory.
file(RELATIVE_PATH LUMO_PRIVATE_LIBDIR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${LUMO_INSTALL_PRIVATE_LIBDIR}")
file(RELATIVE_PATH LUMO_DATADIR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${LUMO_INSTALL_DATADIR}")

# The same places in the build tree, where the executable is built in bin/.
cmake_path(ABSOLUTE_PATH LUMO_PRIVATE_LIBDIR_FROM_BIN BASE_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
           NORMALIZE OUTPUT_VARIABLE LUMO_BUILD_PRIVATE_LIBDIR)
cmake_path(ABSOLUTE_PATH LUMO_DATADIR_FROM_BIN BASE_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
           NORMALIZE OUTPUT_VARIABLE LUMO_BUILD_DATADIR)
