# Windows resources that every shipped file carries.
#
# trellisk_version_resource(TARGET DESCRIPTION "text")
#   Adds a version resource (VERSIONINFO) to TARGET: product name "Trellisk",
#   the project's version as file and product version, the description and
#   the copyright. The version is set once, in project(... VERSION ...).
if(WIN32)
  enable_language(RC)
endif()

set(TRELLISK_PRODUCT_NAME "Trellisk")
set(TRELLISK_PUBLISHER "The Trellisk developers")
set(TRELLISK_COPYRIGHT "Copyright (C) 2026 The Trellisk developers")

function(trellisk_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(TRELLISK_FILE_TYPE VFT_APP)
    set(TRELLISK_FILE_SUFFIX ".exe")
  else()
    set(TRELLISK_FILE_TYPE VFT_DLL)
    set(TRELLISK_FILE_SUFFIX ".dll")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(TRELLISK_FILE_NAME "${name}${TRELLISK_FILE_SUFFIX}")
  set(TRELLISK_FILE_DESCRIPTION "${V_DESCRIPTION}")
  set(rc ${CMAKE_BINARY_DIR}/resources/version-${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# trellisk_program_manifest(TARGET NAME DESCRIPTION "text")
#   Embeds the application manifest (resources/trellisk.manifest.in) in the
#   executable TARGET as its resource 1 of type RT_MANIFEST: asInvoker,
#   common controls 6, the supported systems and per-monitor DPI awareness.
#   NAME becomes the last part of the manifest's assembly name.
function(trellisk_program_manifest target)
  cmake_parse_arguments(M "" "NAME;DESCRIPTION" "" ${ARGN})
  set(TRELLISK_MANIFEST_NAME "${M_NAME}")
  set(TRELLISK_FILE_DESCRIPTION "${M_DESCRIPTION}")
  set(manifest ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/trellisk.manifest.in ${manifest} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/resources/manifest-${target}.rc)
  # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${manifest}\"\n" @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${rc})
endfunction()
