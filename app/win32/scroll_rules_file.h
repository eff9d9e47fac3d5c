// The user's scroll rules file, %APPDATA%\Trellisk\scroll-rules.json: read
// when the program starts and again whenever it changes (a change
// notification on its folder, never a poll), and handed to the library. A
// refused file keeps the previous rules; the window given to Start hears of
// it, so the user can be told why.
#pragma once

#include <windows.h>

#include <string>

namespace tray {

// Posted to the notify window: wParam is a RulesFileOutcome; for a refused
// file lParam is a std::wstring* with the reason, which the receiver deletes.
enum RulesFileOutcome : WPARAM {
    kRulesTaken = 0,
    kRulesRefused = 1,
    kRulesRemoved = 2,  // no file (any more): the built-in rules alone
};

class ScrollRulesFile {
public:
    // Reads the file once, then watches it on a thread of its own. `notify`
    // may be null (nothing is posted). False when the watch could not start.
    bool Start(HWND notify, UINT message);
    // Ends the watch and waits for its thread.
    void Stop();
    ~ScrollRulesFile() { Stop(); }

    // %APPDATA%\Trellisk and the file in it.
    static std::wstring Folder();
    static std::wstring FilePath();

private:
    static DWORD WINAPI Watch(void* self);
    void WatchLoop();
    bool WaitForChange(HANDLE change);
    void Apply();

    HWND notify_ = nullptr;
    UINT message_ = 0;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    std::string applied_;  // the text last handed over, so a touch without a change stays quiet
    bool hadFile_ = false;
};

}  // namespace tray
