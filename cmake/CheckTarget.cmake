# The `check` target: builds everything and runs every test through CTest, as in
# `cmake --build build/release --target check`.

# Collects into `out` the targets that `all` builds, from `dir` and every folder below it.
function(quenfold_collect_built_targets out dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded)
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quenfold_collect_built_targets(below ${subdirectory})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

cmake_host_system_information(RESULT QUENFOLD_CORES QUERY NUMBER_OF_LOGICAL_CORES)
add_custom_target(check
  COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure --parallel ${QUENFOLD_CORES}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  USES_TERMINAL
  COMMENT "Running every test")
quenfold_collect_built_targets(QUENFOLD_BUILT_TARGETS ${PROJECT_SOURCE_DIR})
add_dependencies(check ${QUENFOLD_BUILT_TARGETS})
