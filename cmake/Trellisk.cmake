# Helpers shared by the project's CMake files.

# trellisk_test(name SOURCES ... [LIBS ...] [LABELS ...])
# Every test case runs in a process of its own: the library is one object per
# process and starts once, so each case gets a fresh library.
include(GoogleTest)
function(trellisk_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} trellisk::gtest_main trellisk::gmock)
  # A program with the test support gets its main() from orderly_exit.cpp,
  # which stops the library before the program exits (gtest_main's main() is
  # then left out of the link).
  if("trellisk_testing" IN_LIST T_LIBS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testing/orderly_exit.cpp)
  endif()
  if("threaded" IN_LIST T_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(WIN32)
    # Each case runs in a Wine lane of its own (trellisk_wine_lanes below).
    list(APPEND props RESOURCE_GROUPS lane:1)
  endif()
  if(props)
    set(props PROPERTIES ${props})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
endfunction()

# trellisk_wine_lanes(): called at the top of a folder of Windows tests; at
# the end of the folder, every test added there with add_test that asks for
# no resources of its own gets one Wine lane (RESOURCE_GROUPS lane:1).
# A lane is an X display and a Wine prefix that no other test uses while it
# runs (scripts/wine-lanes.sh); cmake/wine-lane.sh moves the test into it.
# The cases of trellisk_test get their lane from trellisk_test, as CTest
# learns of them only when it runs.
function(trellisk_wine_lanes)
  cmake_language(DEFER CALL _trellisk_wine_lanes_now)
endfunction()
function(_trellisk_wine_lanes_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} RESOURCE_GROUPS groups)
    if(NOT groups)
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS lane:1)
    endif()
  endforeach()
endfunction()
