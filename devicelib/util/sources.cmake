# Support utilities: hex conversion, resource and drawing helpers, HTTP post,
# and the tray program's settings package loader (portable, so both builds
# compile and test it). Paths relative to devicelib/.
set(AMLIB_UTIL_SOURCES
  util/hex.cpp
  util/round_path.cpp
  util/resources.cpp
  util/http_post.cpp
  ${PROJECT_SOURCE_DIR}/app/settings_package.cpp
)
# The drawing helpers that pass GDI+ types exist in the Windows build only;
# their GDI+ work is the platform's (platform/gdiplus.h).
if(WIN32)
  list(APPEND AMLIB_UTIL_SOURCES
    util/round_path_gdiplus.cpp
    util/resources_gdiplus.cpp
  )
endif()
set(AMLIB_UTIL_LIBS trellisk::minizip trellisk::zlib trellisk::curl trellisk::json)
