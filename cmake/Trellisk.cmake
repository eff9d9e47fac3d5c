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
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
endfunction()
