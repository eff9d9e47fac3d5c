// The user's scroll rules file under Wine, with real tilts from xdotool: a
// rule for this program's executable switches its window from WM_HSCROLL to
// the horizontal wheel; rewriting the file while the program runs changes
// what a tilt does; a refused file keeps the rules from before and says why.
// Runs only under tests/win32/drive_with_xdotool.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/win32/scroll_rules_file.h"
#include "devicelib/amlib.h"
#include "testing/event_recorder.h"
#include "testing/win32/wine_ui.h"
#include "tests/win32/scroll_log.h"

namespace ts = testing_support;

namespace {

using scroll_log::g_log;
using wine_ui::PumpUntil;

constexpr UINT kRulesMessage = WM_APP + 40;

void WriteRules(const std::string& text) {
    const std::wstring path = tray::ScrollRulesFile::FilePath();
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    ASSERT_EQ(written, text.size());
}

std::size_t Count(UINT message, std::size_t from = 0) {
    return std::count_if(g_log.begin() + static_cast<std::ptrdiff_t>(std::min(from, g_log.size())), g_log.end(),
                         [&](const scroll_log::Logged& l) { return l.message == message; });
}

// The outcome the rules file's watch posted last (-1: none since `from`), with
// the reason of a refusal.
int RulesOutcome(std::size_t from, std::wstring* reason = nullptr) {
    int outcome = -1;
    for (std::size_t i = from; i < g_log.size(); ++i) {
        if (g_log[i].message != kRulesMessage) continue;
        outcome = static_cast<int>(g_log[i].wParam);
        if (auto* text = reinterpret_cast<std::wstring*>(g_log[i].lParam)) {
            if (reason) *reason = *text;
            delete text;
            g_log[i].lParam = 0;
        }
    }
    return outcome;
}

// Runs trellisk-cli (beside this program) with the arguments, pumping this
// thread's messages meanwhile; its exit code, and what it printed in `out`.
int RunCli(const std::wstring& args, std::string& out) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self);
    exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"trellisk-cli.exe";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\" " + args;
    const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    out.clear();
    auto drain = [&] {
        DWORD available = 0;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buf[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd, buf, std::min<DWORD>(available, sizeof buf), &got, nullptr) || got == 0) break;
            out.append(buf, got);
        }
    };
    // The tool looks at this program's windows: keep answering their messages.
    PumpUntil([&] {
        drain();
        return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    }, 30000);
    drain();
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(readEnd);
    return static_cast<int>(code);
}

std::string HexWindow(HWND w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(w)));
    return buf;
}

struct TiltResult {
    std::size_t hscroll, hwheel;
};

// One real tilt to the right over the pane; what reached the test's windows.
TiltResult TiltRight(HWND pane) {
    RECT r{};
    GetWindowRect(pane, &r);
    const std::size_t from = g_log.size();
    const std::string centre = std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    EXPECT_TRUE(wine_ui::Tell("tilt " + centre + " 7")) << "run through drive_with_xdotool.sh";
    // Wine itself sends the focus window one horizontal wheel notch for the
    // X button; whatever the library posts comes with or after it.
    PumpUntil([&] { return Count(WM_HSCROLL, from) + Count(WM_MOUSEHWHEEL, from) >= 2; }, 20000);
    PumpUntil([] { return false; }, 400);  // and nothing more
    return {Count(WM_HSCROLL, from), Count(WM_MOUSEHWHEEL, from)};
}

TEST(Win32ScrollRules, TheRulesFileDecidesWhatATiltSends) {
    // The rules file lives under %APPDATA%: a folder of the test's own.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring appData = std::wstring(temp) + L"trellisk-rules-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(appData.c_str(), nullptr);
    SetEnvironmentVariableW(L"APPDATA", appData.c_str());
    ASSERT_TRUE(CreateDirectoryW(tray::ScrollRulesFile::Folder().c_str(), nullptr));

    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 15000));
    AM_EnableTilt(1);

    scroll_log::LogMessages({WM_HSCROLL, WM_MOUSEHWHEEL, kRulesMessage});
    scroll_log::RegisterLoggingClass(L"ScrollRulesFrame");
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND frame = CreateWindowExW(0, L"ScrollRulesFrame", L"scroll rules", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                                 480, 320, nullptr, nullptr, instance, nullptr);
    HWND pane = CreateWindowExW(0, L"ScrollRulesFrame", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, frame, nullptr,
                                instance, nullptr);
    ASSERT_NE(pane, nullptr);
    SetForegroundWindow(frame);
    SetFocus(pane);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame && GetFocus() == pane; }, 3000));

    // No rules file: the built-in rows, the line step and end-scroll (beside Wine's own notch).
    tray::ScrollRulesFile rules;
    ASSERT_TRUE(rules.Start(frame, kRulesMessage));
    TiltResult t = TiltRight(pane);
    EXPECT_EQ(t.hscroll, 2u);
    EXPECT_EQ(t.hwheel, 1u);

    // A rule for this program's executable, written while the program runs.
    std::size_t mark = g_log.size();
    auto started = std::chrono::steady_clock::now();
    WriteRules(R"([{"app": "test_win32_scroll_rules.exe", "action": "horizontalWheel"}])");
    ASSERT_TRUE(PumpUntil([&] { return RulesOutcome(mark) == tray::kRulesTaken; }, 5000)) << "the new file was not read";
    std::printf("the first rules file was taken %lld ms after it was written\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started).count()));
    t = TiltRight(pane);
    EXPECT_EQ(t.hscroll, 0u);
    EXPECT_EQ(t.hwheel, 2u) << "Wine's notch and the rule's";

    // Rewritten: two line steps for each tilt.
    mark = g_log.size();
    started = std::chrono::steady_clock::now();
    WriteRules(R"([{"app": "TEST_win32_scroll_rules.exe", "action": "hscroll", "lines": 2}])");
    ASSERT_TRUE(PumpUntil([&] { return RulesOutcome(mark) == tray::kRulesTaken; }, 5000)) << "the rewrite was not read";
    std::printf("the rewritten file was taken %lld ms after it was written\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started).count()));
    t = TiltRight(pane);
    EXPECT_EQ(t.hscroll, 3u) << "two line steps and the end-scroll";
    EXPECT_EQ(t.hwheel, 1u);

    // The command-line tool names the rule and the messages a tilt would
    // send the focused pane, without sending them.
    {
        const std::size_t before = g_log.size();
        std::string out;
        const std::wstring file = tray::ScrollRulesFile::FilePath();
        EXPECT_EQ(RunCli(L"rules explain --after 0 --file \"" + file + L"\"", out), 0) << out;
        EXPECT_NE(out.find("user rule 1: app \"test_win32_scroll_rules.exe\" of the target window: hscroll x2"),
                  std::string::npos) << out;
        EXPECT_NE(out.find("WM_HSCROLL to " + HexWindow(pane) + " (ScrollRulesFrame)  wParam 0x00000001"),
                  std::string::npos) << out;
        EXPECT_NE(out.find("WM_HSCROLL to " + HexWindow(pane) + " (ScrollRulesFrame)  wParam 0x00000008"),
                  std::string::npos) << out;
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(Count(WM_HSCROLL, before), 0u) << "an explanation posts nothing";
        EXPECT_EQ(RunCli(L"rules check \"" + file + L"\"", out), 0) << out;
    }

    // A refused file says why and leaves the rules from before.
    mark = g_log.size();
    WriteRules("[{\"app\": \"x.exe\",\n  \"acton\": \"ignore\"}]");
    std::wstring reason;
    ASSERT_TRUE(PumpUntil([&] { return RulesOutcome(mark, &reason) == tray::kRulesRefused; }, 5000));
    EXPECT_EQ(reason.rfind(L"line 2, column 3: unknown key \"acton\"", 0), 0u);
    {
        std::string out;
        EXPECT_EQ(RunCli(L"rules check \"" + tray::ScrollRulesFile::FilePath() + L"\"", out), 1) << out;
        EXPECT_NE(out.find("line 2, column 3: unknown key \"acton\""), std::string::npos) << out;
        EXPECT_EQ(RunCli(L"rules frobnicate", out), 2) << out;
    }
    t = TiltRight(pane);
    EXPECT_EQ(t.hscroll, 3u);

    // No file: the built-in rows again.
    mark = g_log.size();
    DeleteFileW(tray::ScrollRulesFile::FilePath().c_str());
    ASSERT_TRUE(PumpUntil([&] { return RulesOutcome(mark) == tray::kRulesRemoved; }, 5000));
    t = TiltRight(pane);
    EXPECT_EQ(t.hscroll, 2u);

    ASSERT_TRUE(wine_ui::Tell("done"));
    rules.Stop();
    DestroyWindow(frame);
    RemoveDirectoryW(tray::ScrollRulesFile::Folder().c_str());
    RemoveDirectoryW(appData.c_str());
}

}  // namespace
