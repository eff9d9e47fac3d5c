#include "app/win32/scroll_rules_file.h"

#include <vector>

#include "devicelib/amlib.h"

namespace tray {

namespace {

constexpr DWORD kMaxFileBytes = 1 << 20;  // a rules file is a few kilobytes; more is not one
// Editors save in steps (truncate, write, rename): the file is read once the
// folder has been quiet this long.
constexpr DWORD kSettleMs = 60;
constexpr int kSharingRetries = 10;  // an editor may hold the file for a moment

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

bool FolderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

enum class Read { Ok, Missing, Failed };

Read ReadFileText(const std::wstring& path, std::string& text) {
    for (int attempt = 0;; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Read::Missing;
            if (error == ERROR_SHARING_VIOLATION && attempt < kSharingRetries) {
                Sleep(kSettleMs);
                continue;
            }
            return Read::Failed;
        }
        const DWORD size = GetFileSize(file, nullptr);
        bool ok = size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
        text.assign(ok ? size : 0, '\0');
        DWORD got = 0;
        if (ok && size > 0) ok = ReadFile(file, text.data(), size, &got, nullptr) && got == size;
        CloseHandle(file);
        return ok ? Read::Ok : Read::Failed;
    }
}

std::wstring Widen(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

}  // namespace

std::wstring ScrollRulesFile::Folder() {
    const std::wstring appData = Environment(L"APPDATA");
    return appData.empty() ? std::wstring() : appData + L"\\Trellisk";
}

std::wstring ScrollRulesFile::FilePath() {
    const std::wstring folder = Folder();
    return folder.empty() ? std::wstring() : folder + L"\\scroll-rules.json";
}

bool ScrollRulesFile::Start(HWND notify, UINT message) {
    if (thread_) return true;
    notify_ = notify;
    message_ = message;
    Apply();
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_) return false;
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    return thread_ != nullptr;
}

void ScrollRulesFile::Stop() {
    if (!thread_) return;
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    thread_ = stop_ = nullptr;
}

DWORD WINAPI ScrollRulesFile::Watch(void* self) {
    static_cast<ScrollRulesFile*>(self)->WatchLoop();
    return 0;
}

// Watches the rules folder for its files; while the folder does not exist,
// watches %APPDATA% for folders alone (a rare event, unlike the files that
// other programs keep writing there) until it appears.
void ScrollRulesFile::WatchLoop() {
    const std::wstring folder = Folder();
    if (folder.empty()) return;
    const std::wstring appData = folder.substr(0, folder.rfind(L'\\'));
    for (;;) {
        const bool inFolder = FolderExists(folder);
        HANDLE change = inFolder
                            ? FindFirstChangeNotificationW(folder.c_str(), FALSE,
                                                           FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                                               FILE_NOTIFY_CHANGE_SIZE)
                            : FindFirstChangeNotificationW(appData.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
        if (change == INVALID_HANDLE_VALUE) return;  // nothing to watch: the rules read at start stay
        for (;;) {
            if (!WaitForChange(change)) {
                FindCloseChangeNotification(change);
                return;
            }
            if (FolderExists(folder) != inFolder) break;  // watch the other way round
            if (inFolder) Apply();
        }
        FindCloseChangeNotification(change);
        Apply();
    }
}

// Waits for a change, then until the folder has been quiet for a moment.
// False when the watch is to end.
bool ScrollRulesFile::WaitForChange(HANDLE change) {
    HANDLE handles[2] = {stop_, change};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;
    do {
        if (!FindNextChangeNotification(change)) return false;
    } while (WaitForMultipleObjects(2, handles, FALSE, kSettleMs) == WAIT_OBJECT_0 + 1);
    return WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0;
}

void ScrollRulesFile::Apply() {
    std::string text;
    const Read read = ReadFileText(FilePath(), text);
    if (read == Read::Failed) return;  // unreadable for now: the next change tries again
    auto tell = [&](RulesFileOutcome outcome, std::wstring* reason) {
        if (!notify_ || !PostMessageW(notify_, message_, outcome, reinterpret_cast<LPARAM>(reason))) delete reason;
    };
    if (read == Read::Missing) {
        if (!hadFile_) return;
        hadFile_ = false;
        applied_.clear();
        AM_SetScrollRules(nullptr, nullptr, 0);
        tell(kRulesRemoved, nullptr);
        return;
    }
    if (hadFile_ && text == applied_) return;
    hadFile_ = true;
    applied_ = text;
    char error[512] = {};
    if (AM_SetScrollRules(text.c_str(), error, sizeof error) == 1) {
        tell(kRulesTaken, nullptr);
        return;
    }
    tell(kRulesRefused, new std::wstring(Widen(error)));
}

}  // namespace tray
