// A window class for the scroll tests under Wine whose windows log the scroll
// messages they get. A logged message is answered with 0, so the default
// handling never passes it on to a parent; every other message gets the
// default handling.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace scroll_log {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Logged&) const = default;
};

// Written by the windows of the logging classes and read by the test, all on
// the test's thread.
inline std::vector<Logged> g_log;
inline std::vector<UINT> g_logged;  // the messages the windows log

inline LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    for (UINT logged : g_logged) {
        if (msg == logged) {
            g_log.push_back({hwnd, msg, wp, lp});
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Which messages the windows of every logging class log: one set for the
// whole program, in place before its first window is made.
inline void LogMessages(std::initializer_list<UINT> messages) { g_logged = messages; }

// A class with the arrow cursor whose windows log.
inline void RegisterLoggingClass(const wchar_t* name) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoggingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    RegisterClassW(&wc);
}

}  // namespace scroll_log
