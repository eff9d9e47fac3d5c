#include "cli/cli_console.h"

#include <windows.h>

#include <cstdio>

#include "cli/cli_text.h"

namespace cli::console {
namespace {

bool g_outConsole = false;
bool g_errConsole = false;
bool g_progressShown = false;
std::string g_lastPlain;
UINT g_savedCodePage = 0;  // 0: the code page was not changed

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void Write(HANDLE h, bool console, const std::string& utf8) {
    if (utf8.empty()) return;
    if (console) {
        const std::u16string wide = Utf16(utf8);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A pipe or file gets the UTF-8 bytes as they are.
    DWORD written = 0;
    WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    FlushFileBuffers(h);
}

}  // namespace

void Init() {
    g_outConsole = IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
    g_errConsole = IsConsole(GetStdHandle(STD_ERROR_HANDLE));
    // Redirected output is UTF-8: for whoever reads it through the console's
    // code page, that page is UTF-8 while the tool runs (Restore puts the
    // user's back).
    if (!g_outConsole) {
        g_savedCodePage = GetConsoleOutputCP();
        if (g_savedCodePage) SetConsoleOutputCP(CP_UTF8);
    }
}

void Restore() {
    EndProgress();
    if (g_savedCodePage) SetConsoleOutputCP(g_savedCodePage);
    g_savedCodePage = 0;
}

bool OutIsConsole() { return g_outConsole; }

void Out(const std::string& utf8) {
    EndProgress();
    Write(GetStdHandle(STD_OUTPUT_HANDLE), g_outConsole, utf8);
}

void Err(const std::string& utf8) {
    EndProgress();
    Write(GetStdHandle(STD_ERROR_HANDLE), g_errConsole, utf8);
}

void Progress(const std::string& consoleLine, const std::string& plainLine) {
    if (g_outConsole) {
        Write(GetStdHandle(STD_OUTPUT_HANDLE), true, "\r" + consoleLine + "   ");
        g_progressShown = true;
        return;
    }
    if (plainLine == g_lastPlain) return;
    g_lastPlain = plainLine;
    Write(GetStdHandle(STD_OUTPUT_HANDLE), false, plainLine + "\n");
}

void EndProgress() {
    if (!g_progressShown) return;
    g_progressShown = false;
    Write(GetStdHandle(STD_OUTPUT_HANDLE), true, "\n");
}

bool ReadLine(std::string& out) {
    out.clear();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsole(in)) {
        wchar_t buf[256];
        DWORD got = 0;
        if (!ReadConsoleW(in, buf, 255, &got, nullptr) || got == 0) return false;
        out = Utf8(std::u16string(reinterpret_cast<const char16_t*>(buf), got));
    } else {
        char c;
        DWORD got = 0;
        bool any = false;
        while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
            any = true;
            if (c == '\n') break;
            out += c;
        }
        if (!any) return false;
    }
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    return true;
}

}  // namespace cli::console
