# quenfold_add_test: the one way a test is registered with CTest.
#
#   quenfold_add_test(<name>
#     SOURCES <file>... [LIBRARIES <target>...] [QTEST]  build <name> from the sources
#     | COMMAND <command> <argument>...                  or run a command instead
#     [TIMEOUT <seconds>]
#     [LABELS <label>...]                                 e.g. `threads` for the ThreadSanitizer run
#     [ENVIRONMENT <VARIABLE=value>...])
#
# A test built from sources is a GoogleTest binary, each of its cases a CTest test of its
# own, unless QTEST says it is a QtTest binary (moc'ed, one CTest test). Either links the
# project's warning flags and can include the shared helpers in tests/ as "support/...".
#
# Every test runs headless and with a UTF-8 locale: QT_QPA_PLATFORM=offscreen and
# LANG=C.UTF-8, unless its ENVIRONMENT sets one of these itself (a test of another locale).
# The rest of its ENVIRONMENT is added to them.

set(QUENFOLD_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "LANG=C.UTF-8")

function(quenfold_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "QTEST" "TIMEOUT" "SOURCES;LIBRARIES;COMMAND;LABELS;ENVIRONMENT")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quenfold_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(ARG_SOURCES AND ARG_COMMAND)
    message(FATAL_ERROR "quenfold_add_test(${name}): give SOURCES or COMMAND, not both")
  endif()

  # The test's own variables first, then each default it does not set.
  set(environment ${ARG_ENVIRONMENT})
  foreach(default IN LISTS QUENFOLD_TEST_ENVIRONMENT)
    string(REGEX REPLACE "=.*" "" variable "${default}")
    set(own ${ARG_ENVIRONMENT})
    list(FILTER own INCLUDE REGEX "^${variable}=")
    if(NOT own)
      list(APPEND environment "${default}")
    endif()
  endforeach()

  if(ARG_COMMAND)
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} quenfold_flags)
  endif()
  if(ARG_QTEST)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(ARG_COMMAND OR ARG_QTEST)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    if(ARG_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    return()
  endif()

  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  # gtest_discover_tests flattens list-valued properties, so the cases it finds get their
  # properties from a file CTest reads after its own list of them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_cases)
  set(properties "ENVIRONMENT [==[${environment}]==]")
  if(ARG_TIMEOUT)
    string(APPEND properties " TIMEOUT ${ARG_TIMEOUT}")
  endif()
  if(ARG_LABELS)
    string(APPEND properties " LABELS [==[${ARG_LABELS}]==]")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${script} "if(${name}_cases)\n  set_tests_properties(\${${name}_cases} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
