# Third-party dependencies, the same target names in the Linux and the Windows
# (cross) build:
#
#   trellisk::zlib         zlib
#   trellisk::minizip      minizip 1.1; include it as <unzip.h> (and <zip.h>,
#                          <ioapi.h>; <iowin32.h> in the Windows build)
#   trellisk::curl         libcurl (static with Schannel in the Windows build)
#   trellisk::json         nlohmann-json, header-only: <nlohmann/json.hpp>
#   trellisk::gtest_main   GoogleTest with its main()
#   trellisk::gmock        GoogleMock
#
# Linux takes everything from Debian's -dev packages. The Windows build takes
# zlib from the cross sysroot, minizip and libcurl from the prefix that
# scripts/setup.sh builds (TRELLISK_DEPS), nlohmann-json from the host's
# headers and GoogleTest from the sources in /usr/src/googletest.

include_guard(GLOBAL)

# An imported interface target visible in every directory of the build.
function(_trellisk_dep name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# Targets made by find modules live in the including directory only; make
# them global so our global targets can name them from anywhere.
function(_trellisk_globalize)
  foreach(t IN LISTS ARGN)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(_aliased ${t} ALIASED_TARGET)
    if(_aliased)
      set(t ${_aliased})
    endif()
    get_target_property(_imported ${t} IMPORTED)
    get_target_property(_global ${t} IMPORTED_GLOBAL)
    if(_imported AND NOT _global)
      set_target_properties(${t} PROPERTIES IMPORTED_GLOBAL TRUE)
    endif()
  endforeach()
endfunction()

if(WIN32)
  # ---------------------------------------------------------------- Windows
  if(DEFINED ENV{TRELLISK_CACHE} AND NOT "$ENV{TRELLISK_CACHE}" STREQUAL "")
    set(_trellisk_cache "$ENV{TRELLISK_CACHE}")
  else()
    set(_trellisk_cache "/var/cache/trellisk")
  endif()
  set(TRELLISK_DEPS "${_trellisk_cache}/mingw-deps" CACHE PATH
      "Prefix of the cross-built minizip and libcurl (made by scripts/setup.sh)")
  if(NOT EXISTS "${TRELLISK_DEPS}/lib/libminizip.a"
     OR NOT EXISTS "${TRELLISK_DEPS}/lib/cmake/CURL/CURLConfig.cmake")
    message(FATAL_ERROR
      "Cross-built minizip/libcurl not found in TRELLISK_DEPS=${TRELLISK_DEPS}. "
      "Run scripts/setup.sh (with the same TRELLISK_CACHE) first.")
  endif()

  # Without this FindZLIB takes the DLL import library, and the program would
  # need zlib1.dll beside it.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  _trellisk_globalize(ZLIB::ZLIB)
  _trellisk_dep(trellisk::zlib ZLIB::ZLIB)

  add_library(trellisk::minizip STATIC IMPORTED GLOBAL)
  set_target_properties(trellisk::minizip PROPERTIES
    IMPORTED_LOCATION "${TRELLISK_DEPS}/lib/libminizip.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TRELLISK_DEPS}/include/minizip"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

  # A plain prefix path would be re-rooted under the sysroot by the find-root
  # rules of the toolchain; the package directory itself is taken as given.
  set(CURL_DIR "${TRELLISK_DEPS}/lib/cmake/CURL" CACHE PATH "" FORCE)
  find_package(CURL CONFIG REQUIRED)
  _trellisk_globalize(CURL::libcurl)
  # CURL::libcurl brings CURL_STATICLIB and the Windows system libraries.
  _trellisk_dep(trellisk::curl CURL::libcurl)

  # nlohmann-json is header-only and the host's copy is plain C++, but adding
  # all of /usr/include would let host headers shadow the mingw ones. So the
  # build tree gets a directory holding just a link to /usr/include/nlohmann.
  find_path(TRELLISK_NLOHMANN_PARENT nlohmann/json.hpp
            PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TRELLISK_NLOHMANN_PARENT)
    message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include (apt-get install nlohmann-json3-dev)")
  endif()
  set(_json_inc "${CMAKE_BINARY_DIR}/_deps/json-include")
  file(MAKE_DIRECTORY "${_json_inc}")
  if(NOT EXISTS "${_json_inc}/nlohmann/json.hpp")
    file(REMOVE "${_json_inc}/nlohmann")
    file(CREATE_LINK "${TRELLISK_NLOHMANN_PARENT}/nlohmann" "${_json_inc}/nlohmann" SYMBOLIC)
  endif()
  add_library(trellisk::json INTERFACE IMPORTED GLOBAL)
  # Imported include directories are SYSTEM: no warnings from its headers.
  set_target_properties(trellisk::json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_json_inc}")

  # GoogleTest has no cross build packaged; its Debian sources build with
  # the cross compiler. EXCLUDE_FROM_ALL: compiled only when a test links it.
  set(TRELLISK_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH
      "GoogleTest sources for the Windows build")
  function(_trellisk_add_googletest)
    # googletest's options respect plain variables only under CMP0077.
    set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
    set(BUILD_GMOCK ON)
    set(INSTALL_GTEST OFF)
    set(gtest_force_shared_crt OFF)
    add_subdirectory("${TRELLISK_GOOGLETEST_SOURCE}"
                     "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
  endfunction()
  _trellisk_add_googletest()
  _trellisk_dep(trellisk::gtest_main gtest_main)
  _trellisk_dep(trellisk::gmock gmock)

else()
  # ------------------------------------------------------------------ Linux
  find_package(ZLIB REQUIRED)
  _trellisk_globalize(ZLIB::ZLIB)
  _trellisk_dep(trellisk::zlib ZLIB::ZLIB)

  # Debian's libminizip-dev: headers in /usr/include/minizip, and its
  # pkg-config file puts that directory itself on the include path, which is
  # what lets <unzip.h> work the same way as in the Windows build.
  find_path(TRELLISK_MINIZIP_INCLUDE_DIR unzip.h PATH_SUFFIXES minizip)
  find_library(TRELLISK_MINIZIP_LIBRARY minizip)
  if(NOT TRELLISK_MINIZIP_INCLUDE_DIR OR NOT TRELLISK_MINIZIP_LIBRARY)
    message(FATAL_ERROR "minizip not found (apt-get install libminizip-dev)")
  endif()
  add_library(trellisk::minizip UNKNOWN IMPORTED GLOBAL)
  set_target_properties(trellisk::minizip PROPERTIES
    IMPORTED_LOCATION "${TRELLISK_MINIZIP_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TRELLISK_MINIZIP_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

  find_package(CURL REQUIRED)
  _trellisk_globalize(CURL::libcurl)
  _trellisk_dep(trellisk::curl CURL::libcurl)

  find_package(nlohmann_json 3 REQUIRED)
  _trellisk_globalize(nlohmann_json::nlohmann_json)
  _trellisk_dep(trellisk::json nlohmann_json::nlohmann_json)

  find_package(GTest REQUIRED)
  _trellisk_globalize(GTest::gtest GTest::gtest_main GTest::gmock GTest::gmock_main)
  _trellisk_dep(trellisk::gtest_main GTest::gtest_main)
  _trellisk_dep(trellisk::gmock GTest::gmock)
endif()
