#include "testing/win32/wine_ui.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>

namespace wine_ui {
namespace {

constexpr wchar_t kXdotool[] = L"Z:\\usr\\bin\\xdotool";
constexpr wchar_t kShell[] = L"Z:\\bin\\sh";

// Names this process's files in /tmp, so tests may run side by side. Wine
// numbers processes per Wine server, each server counting up from the same
// small numbers (two fresh servers gave their test programs 0x104, 0x11c,
// 0x134 and 0x10c, 0x124, 0x13c): a test in another prefix (another lane,
// another build on the machine) can have this process's id. The moment this
// process first asked for the tag tells the two apart.
const std::wstring& ProcessTag() {
    static const std::wstring tag = [] {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(now.QuadPart);
    }();
    return tag;
}

std::wstring MarkName() { return L"/tmp/trellisk-mark-" + ProcessTag(); }
std::wstring WindowsName(const std::wstring& unixName) { return L"Z:" + unixName; }

}  // namespace

bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(unsigned ms) { PumpUntil([] { return false; }, ms); }

bool Run(const std::wstring& program, const std::wstring& args) {
    std::wstring command = program + L" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool XdotoolInstalled() { return GetFileAttributesW(kXdotool) != INVALID_FILE_ATTRIBUTES; }

bool Xdotool(const std::wstring& args) { return Run(kXdotool, args); }

bool XdotoolThenMark(const std::wstring& args) {
    DeleteFileW(WindowsName(MarkName()).c_str());
    return Run(kShell, L"-c \"/usr/bin/xdotool " + args + L" && sleep 0.3 && touch " + MarkName() + L"\"");
}

bool WaitForMark(unsigned timeoutMs) {
    const std::wstring mark = WindowsName(MarkName());
    const bool seen =
        PumpUntil([&] { return GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs);
    // The name is this process's alone: left here, no later test would remove it.
    if (seen) DeleteFileW(mark.c_str());
    return seen;
}

bool Tell(const std::string& line) {
    const char* path = std::getenv("TRELLISK_READY_FILE");
    if (!path || !*path) return false;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return false;
    const bool ok = std::fprintf(f, "%s\n", line.c_str()) > 0;
    return std::fclose(f) == 0 && ok;
}

std::wstring MoveTo(int x, int y) { return L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y); }

std::wstring Drag(const std::vector<POINT>& points) {
    std::wstring s = MoveTo(points[0]) + L" sleep 0.2 mousedown 1";
    for (std::size_t i = 1; i < points.size(); ++i) s += L" sleep 0.05 " + MoveTo(points[i]);
    return s + L" sleep 0.2 mouseup 1";
}

bool Decode(const std::wstring& path, Shot& out) {
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
    out.width = static_cast<int>(bitmap.GetWidth());
    out.height = static_cast<int>(bitmap.GetHeight());
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    Gdiplus::Rect all(0, 0, out.width, out.height);
    Gdiplus::BitmapData data{};
    data.Width = out.width;
    data.Height = out.height;
    data.Stride = out.width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = out.argb.data();
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                        &data) != Gdiplus::Ok)
        return false;
    bitmap.UnlockBits(&data);
    return true;
}

bool Screenshot(Shot& out) {
    static int n = 0;
    const std::wstring name = L"/tmp/trellisk-shot-" + ProcessTag() + L"-" + std::to_wstring(++n) + L".png";
    const std::wstring winName = WindowsName(name);
    Run(kShell, L"-c \"xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + name + L".part && mv " + name +
                    L".part " + name + L"\"");
    if (!PumpUntil([&] { return GetFileAttributesW(winName.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000))
        return false;
    const bool ok = Decode(winName, out);
    // Kept for a look when a check fails and the variable is set.
    if (!GetEnvironmentVariableW(L"TRELLISK_KEEP_SHOTS", nullptr, 0)) DeleteFileW(winName.c_str());
    return ok;
}

}  // namespace wine_ui
