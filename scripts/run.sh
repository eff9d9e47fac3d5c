#!/usr/bin/env bash
# Build and start: sets the machine up, builds the Windows program and runs
# it under Wine until it exits. Arguments are passed to the program.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

bash scripts/setup.sh
cmake -S . -B build/win -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
    -DCMAKE_BUILD_TYPE=Release
cmake --build build/win -j 2

# A prefix of its own, apart from the tests' build/win/wineprefix: what the
# program saves while someone uses it must not leak into test runs.
export WINEPREFIX=${WINEPREFIX:-$repo/build/win/wineprefix-run}
wine=cmake/wine-emulator.sh   # creates the prefix from the template if needed

# The tray program's texts need Arial's metric twin and, for Chinese menu
# texts, a family with those glyphs (see the script).
WINE=$wine bash scripts/wine-fonts.sh

# The tray program: it starts with its window shown (or in the tray with
# /hide), and ends from its tray menu ("Quit") or with /close.
if [ -n "${DISPLAY:-}" ]; then
    # A real desktop has a window manager: let it manage our windows.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null
    "$wine" build/win/bin/trellisk.exe "$@"
else
    # No X server: run in a virtual one of a common desktop size. A Wine
    # server started without a display cannot create windows, so start
    # afresh inside it, and stop the server before the display goes away.
    wineserver -k 2>/dev/null || true
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '"$0" "$@"; rc=$?; wineserver -k 2>/dev/null; exit $rc' \
        "$wine" build/win/bin/trellisk.exe "$@"
fi
