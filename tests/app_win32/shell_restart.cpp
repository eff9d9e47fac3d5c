// Plays the shell's part in a restart for the tray tests:
//   shell_restart forget      the shell loses the tray program's icon
//   shell_restart announce    the new shell broadcasts "TaskbarCreated"
// Exit code 0 when the step was taken.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    if (std::wcscmp(argv[1], L"forget") == 0) {
        // The shell knows an icon by its window and id.
        HWND main = FindWindowW(L"#32770", L"Trellisk");
        if (!main) return 1;
        NOTIFYICONDATAW icon = {};
        icon.cbSize = sizeof icon;
        icon.hWnd = main;
        icon.uID = 60001;
        return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 1;
    }
    if (std::wcscmp(argv[1], L"announce") == 0) {
        const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
        return created && PostMessageW(HWND_BROADCAST, created, 0, 0) ? 0 : 1;
    }
    return 2;
}
