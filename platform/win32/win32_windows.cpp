// Other applications' windows through user32 and the process query.
#include <windows.h>

#include <vector>

#include "platform/guarded.h"
#include "platform/window_system.h"

namespace plat {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle W(HWND h) { return reinterpret_cast<WindowHandle>(h); }

// Called once per descendant; out is the vector ChildWindows passes in.
BOOL CALLBACK CollectChild(HWND child, LPARAM out) try {
    reinterpret_cast<std::vector<WindowHandle>*>(out)->push_back(W(child));
    return TRUE;
} catch (...) {
    // Returning FALSE stops the enumeration, so the handles collected so far are kept.
    return plat::Contained<BOOL>(FALSE);  // no room: the list ends here
}

}  // namespace

WindowHandle ForegroundWindow() { return W(GetForegroundWindow()); }

WindowHandle FocusOfForegroundThread() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // Thread id 0 asks for the foreground thread's GUI state.
    return GetGUIThreadInfo(0, &info) ? W(info.hwndFocus) : 0;
}

WindowHandle FocusByAttachingTo(WindowHandle foreground) {
    const DWORD target = GetWindowThreadProcessId(H(foreground), nullptr);
    const DWORD self = GetCurrentThreadId();
    // A null or dead foreground window gives thread id 0, returned as 0.
    if (!target) return 0;
    // GetFocus sees only the calling thread's input state, so no attaching is needed for a window
    // of this thread.
    if (target == self) return W(GetFocus());
    // Attaching shares the two threads' input state for a moment, so GetFocus reports the other
    // thread's focus; it is undone right after.
    if (!AttachThreadInput(self, target, TRUE)) return 0;
    const HWND focus = GetFocus();
    AttachThreadInput(self, target, FALSE);
    return W(focus);
}

WindowHandle WindowAtPoint(Point screen) { return W(WindowFromPoint(POINT{screen.x, screen.y})); }

bool WindowExists(WindowHandle window) { return window && IsWindow(H(window)); }

std::u16string WindowClassName(WindowHandle window, std::size_t bufferChars) {
    // A zero-size buffer leaves no room even for the end mark, so empty is returned without a
    // call.
    if (bufferChars == 0) return {};
    std::vector<wchar_t> buf(bufferChars, L'\0');
    const int n = GetClassNameW(H(window), buf.data(), static_cast<int>(bufferChars));
    return n > 0 ? std::u16string(reinterpret_cast<const char16_t*>(buf.data()), n) : std::u16string();
}

std::u16string WindowText(WindowHandle window) {
    const int length = GetWindowTextLengthW(H(window));
    if (length <= 0) return {};
    // One extra unit for the terminator; n is used because the text may change between the two
    // calls.
    std::vector<wchar_t> buf(length + 1, L'\0');
    const int n = GetWindowTextW(H(window), buf.data(), length + 1);
    return std::u16string(reinterpret_cast<const char16_t*>(buf.data()), n > 0 ? n : 0);
}

std::uint32_t WindowStyle(WindowHandle window) {
    return static_cast<std::uint32_t>(GetWindowLongW(H(window), GWL_STYLE));
}

std::uint32_t WindowExStyle(WindowHandle window) {
    return static_cast<std::uint32_t>(GetWindowLongW(H(window), GWL_EXSTYLE));
}

bool WindowIsVisible(WindowHandle window) { return IsWindowVisible(H(window)) != FALSE; }

WindowHandle ParentWindow(WindowHandle window) { return W(GetParent(H(window))); }
WindowHandle OwnerWindow(WindowHandle window) { return W(GetWindow(H(window), GW_OWNER)); }
WindowHandle RootWindow(WindowHandle window) { return W(GetAncestor(H(window), GA_ROOT)); }
WindowHandle RootOwnerWindow(WindowHandle window) { return W(GetAncestor(H(window), GA_ROOTOWNER)); }

std::vector<WindowHandle> ChildWindows(WindowHandle parent) {
    std::vector<WindowHandle> out;
    // A null parent gives an empty list instead of an enumeration.
    if (parent) EnumChildWindows(H(parent), CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::uint32_t WindowProcessId(WindowHandle window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(H(window), &pid);
    return pid;
}

bool ProcessImagePath(std::uint32_t processId, std::u16string& out) {
    // Opening for query can be refused, as for processes of other users, and then false is
    // returned.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) return false;
    wchar_t buf[1024] = {};
    // Passed in as the buffer's capacity and returned as the path's length without the terminator.
    DWORD size = 1024;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, buf, &size);
    CloseHandle(process);
    if (!ok) return false;
    out.assign(reinterpret_cast<const char16_t*>(buf), size);
    return true;
}

bool WindowRect(WindowHandle window, Rect& screen) {
    RECT r;
    if (!GetWindowRect(H(window), &r)) return false;
    screen = {r.left, r.top, r.right, r.bottom};
    return true;
}

bool ScreenToClient(WindowHandle window, Point& point) {
    POINT p{point.x, point.y};
    if (!::ScreenToClient(H(window), &p)) return false;
    point = {p.x, p.y};
    return true;
}

bool ClientToScreen(WindowHandle window, Point& point) {
    POINT p{point.x, point.y};
    if (!::ClientToScreen(H(window), &p)) return false;
    point = {p.x, p.y};
    return true;
}

bool ReadScrollBar(WindowHandle window, ScrollBar bar, ScrollBarState& out) {
    const std::uint32_t style = WindowStyle(window);
    // The enum values equal SB_HORZ, SB_VERT and SB_CTL, so the cast below passes them straight to
    // GetScrollInfo; Control skips the style check, since a control's bar is not a style bit.
    if (bar == ScrollBar::Horizontal && !(style & WS_HSCROLL)) return false;
    if (bar == ScrollBar::Vertical && !(style & WS_VSCROLL)) return false;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(H(window), static_cast<int>(bar), &info)) return false;
    out = {info.nMin, info.nMax, info.nPage, info.nPos, info.nTrackPos};
    return true;
}

bool SendWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                       std::uint32_t timeoutMs, std::intptr_t* result) {
    DWORD_PTR answer = 0;
    // SMTO_ABORTIFHUNG returns at once when the target thread is deemed hung, without waiting out
    // timeoutMs.
    if (!SendMessageTimeoutW(H(window), msg, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &answer)) return false;
    // result is written only on success and may be null.
    if (result) *result = static_cast<std::intptr_t>(answer);
    return true;
}

}  // namespace plat
