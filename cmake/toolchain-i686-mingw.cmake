# Cross toolchain: 32-bit Windows with Debian's mingw-w64 (posix thread model).
#
#   cmake -S . -B build/win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake
#
# Tests run under Wine through cmake/wine-emulator.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TRELLISK_MINGW_TRIPLE i686-w64-mingw32)

# The -posix variants: std::thread, std::mutex and friends need the posix
# thread model; the win32 model lacks them in GCC 12.
set(CMAKE_C_COMPILER   ${TRELLISK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELLISK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TRELLISK_MINGW_TRIPLE}-windres)
# The gcc-ar wrappers understand LTO objects; plain ar would not.
find_program(CMAKE_AR     NAMES ${TRELLISK_MINGW_TRIPLE}-gcc-ar-posix     ${TRELLISK_MINGW_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${TRELLISK_MINGW_TRIPLE}-gcc-ranlib-posix ${TRELLISK_MINGW_TRIPLE}-ranlib)

# Floating point in SSE2 registers, in the precision of each type, for every
# target (program, DLLs, tests): the x87 unit keeps products in extended
# precision, so a truncated result such as 600 x the UI scale at a 1870-pixel
# work area came out 169 instead of 170, and the Linux build's tests would
# check other numbers than the Windows build computes. (With SSE, GCC
# realigns the stack where a callback from the system needs it.)
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Libraries, headers and packages come from the cross sysroot only; build
# tools (programs) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TRELLISK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes (and winpthread): the program and the DLL then
# import only system DLLs, so nothing has to be shipped beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine. A caller may override this with
# -DCMAKE_CROSSCOMPILING_EMULATOR= (the dependency build in setup.sh does, as
# it never runs anything). The second element names the default Wine prefix
# of this build tree; the environment variable WINEPREFIX wins over it.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh;--default-prefix=${CMAKE_BINARY_DIR}/wineprefix")
endif()
