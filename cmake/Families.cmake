# The chip families, read from the one list of them
# (devicelib/devices/families.def), in identification order. Each family
# brings its sources from devicelib/devices/<family>/ and its virtual twin
# from testing/virtual/family_<family>*.cpp; a family without them stops
# the configuration.
file(STRINGS ${PROJECT_SOURCE_DIR}/devicelib/devices/families.def _trellisk_family_lines
     REGEX "^TRELLISK_FAMILY\\([a-z0-9_]+\\)$")
set(TRELLISK_FAMILIES "")
foreach(_line IN LISTS _trellisk_family_lines)
  string(REGEX REPLACE "^TRELLISK_FAMILY\\(([a-z0-9_]+)\\)$" "\\1" _family "${_line}")
  list(APPEND TRELLISK_FAMILIES ${_family})
endforeach()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/devicelib/devices/families.def)

# trellisk_family_sources(out pattern): every family's files matching
# `pattern`, in which <family> stands for the family's name.
function(trellisk_family_sources out pattern)
  set(found "")
  foreach(family IN LISTS TRELLISK_FAMILIES)
    string(REPLACE "<family>" "${family}" glob "${pattern}")
    file(GLOB files CONFIGURE_DEPENDS ${glob})
    if(NOT files)
      message(FATAL_ERROR "The chip family '${family}' of families.def has no ${glob}")
    endif()
    list(APPEND found ${files})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
