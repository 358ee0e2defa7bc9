# Installs the build into a fresh PREFIX and validates the installed tree with appstreamcli
# validate-tree, which also checks that the desktop entry the metainfo launches is installed.
# cmake -DCMAKE_COMMAND=... -DAPPSTREAMCLI=... -DBUILD_DIR=... -DPREFIX=... -P ValidateInstalledTree.cmake
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli not found: install the Debian package appstream (scripts/test does)")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${installed}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX} RESULT_VARIABLE valid)
if(NOT valid EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree ${PREFIX} failed: ${valid}")
endif()
