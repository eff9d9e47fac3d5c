// What the Win32 tests under Wine share: pumping this thread's messages while
// waiting, starting X programs (xdotool, the shell) from the Windows side, and
// screenshots of the X screen.
//
// Wine starts Unix programs named by CreateProcessW but cannot wait for them,
// so a chain of X actions is one command line, and a test that must know when
// it ended asks for a mark file to be touched after it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wine_ui {

// Pumps this thread's messages (hooks and windows of the test run in them)
// until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs);
void PumpFor(unsigned ms);

// Starts a program and returns at once.
bool Run(const std::wstring& program, const std::wstring& args);

bool XdotoolInstalled();
bool Xdotool(const std::wstring& args);
// xdotool with these arguments, then a pause, then the mark file.
bool XdotoolThenMark(const std::wstring& args);
bool WaitForMark(unsigned timeoutMs = 10000);

// For a test run by tests/win32/drive_with_xdotool.sh: appends one request
// line to the file the script watches (TRELLISK_READY_FILE). False when the
// test was not started by the script or the file cannot be written.
bool Tell(const std::string& line);

std::wstring MoveTo(int x, int y);
inline std::wstring MoveTo(POINT p) { return MoveTo(p.x, p.y); }
// Press at the first point, move through the others, release at the last.
std::wstring Drag(const std::vector<POINT>& points);

// A picture, decoded to 32-bit ARGB, top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x] | 0xFF000000u; }
};
// Decodes a PNG (or any picture GDI+ reads); GDI+ must be started.
bool Decode(const std::wstring& path, Shot& out);
// The X screen now (xwd); kept in /tmp when TRELLISK_KEEP_SHOTS is set.
bool Screenshot(Shot& out);

}  // namespace wine_ui
