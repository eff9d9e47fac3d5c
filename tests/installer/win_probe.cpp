// What the installer tests ask of Windows itself, printed as NAME=VALUE lines:
//
//   win_probe version FILE          the version resource (GetFileVersionInfoW)
//   win_probe manifest FILE         the application manifest resource, as is
//   win_probe window-dpi TITLE      DPI awareness and DPI of a top-level window
//   win_probe reg KEY               the values of an HKCU key, one NAME<TAB>VALUE
//                                   line each, in UTF-8 (nothing when the key is
//                                   missing); numbers as 0x...
//   win_probe sign-in               starts every command of HKCU's Run key as
//                                   Windows does when the user signs in
//   win_probe run "COMMAND LINE"    starts the command line as it is (as the
//                                   shell starts an uninstall string) and
//                                   waits for it; its exit code is ours
//   win_probe dpi-changed TITLE X Y DPI
//                                   sends the window WM_DPICHANGED for DPI with
//                                   the rectangle Windows would suggest at (X, Y)
//
// Exit code 0 when it could do what was asked, 1 when not (with a message).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int Fail(const wchar_t* what, const wchar_t* detail = L"") {
    std::fwprintf(stderr, L"win_probe: %ls %ls (error %lu)\n", what, detail, GetLastError());
    return 1;
}

int PrintVersion(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return Fail(L"no version resource in", file);
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file, 0, size, data.data())) return Fail(L"cannot read the version of", file);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return Fail(L"no fixed version in", file);
    std::wprintf(L"FixedFileVersion=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
                 LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    std::wprintf(L"FixedProductVersion=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwProductVersionMS),
                 LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                 LOWORD(fixed->dwProductVersionLS));
    std::wprintf(L"FileType=%ls\n", fixed->dwFileType == VFT_APP ? L"application"
                                    : fixed->dwFileType == VFT_DLL ? L"library" : L"other");

    // The strings of the first language the resource lists.
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) || length < sizeof(Translation))
        return Fail(L"no translation table in", file);
    const wchar_t* names[] = {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                              L"LegalCopyright", L"CompanyName", L"OriginalFilename"};
    for (const wchar_t* name : names) {
        wchar_t path[128];
        std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
                      translations[0].codePage, name);
        wchar_t* value = nullptr;
        if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) && value)
            std::wprintf(L"%ls=%ls\n", name, value);
    }
    return 0;
}

int PrintManifest(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return Fail(L"cannot open", file);
    // Resource 1 of type RT_MANIFEST is the manifest Windows reads when it
    // starts the program.
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!info) return Fail(L"no manifest in", file);
    const DWORD size = SizeofResource(module, info);
    const void* bytes = LockResource(LoadResource(module, info));
    if (!bytes) return Fail(L"cannot load the manifest of", file);
    std::fwrite(bytes, 1, size, stdout);
    std::fputs("\n", stdout);
    return 0;
}

template <typename F>
F UserFunction(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int PrintWindowDpi(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    if (!window) return Fail(L"no window named", title);
    using GetContext = HANDLE(WINAPI*)(HWND);
    using GetAwareness = int(WINAPI*)(HANDLE);
    using GetDpi = UINT(WINAPI*)(HWND);
    auto getContext = UserFunction<GetContext>("GetWindowDpiAwarenessContext");
    auto getAwareness = UserFunction<GetAwareness>("GetAwarenessFromDpiAwarenessContext");
    auto getDpi = UserFunction<GetDpi>("GetDpiForWindow");
    if (!getContext || !getAwareness || !getDpi) return Fail(L"this system has no per-window DPI functions");
    // 0 unaware, 1 system aware, 2 per-monitor aware.
    std::wprintf(L"Awareness=%d\n", getAwareness(getContext(window)));
    std::wprintf(L"Dpi=%u\n", getDpi(window));
    return 0;
}

void PrintUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// "reg query" writes through the console's code page, which has no room for
// every letter of a path; this prints them all.
int PrintRegistryKey(const wchar_t* path) {
    std::wstring subkey = path;
    if (subkey.rfind(L"HKCU\\", 0) != 0) return Fail(L"only HKCU keys:", path);
    subkey.erase(0, 5);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        std::vector<BYTE> data(8192);
        DWORD size = static_cast<DWORD>(data.size() - sizeof(wchar_t));
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        std::wstring line = std::wstring(name) + L"\t";
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            line += reinterpret_cast<const wchar_t*>(data.data());
        } else if (type == REG_DWORD && size == 4) {
            wchar_t number[16];
            std::swprintf(number, 16, L"0x%lx", *reinterpret_cast<const DWORD*>(data.data()));
            line += number;
        } else {
            line += L"(type " + std::to_wstring(type) + L")";
        }
        PrintUtf8(line + L"\n");
    }
    RegCloseKey(key);
    return 0;
}

// As Explorer does at sign-in: each value's command, environment variables
// expanded, started with CreateProcessW, which splits program and arguments
// by the quotes.
int SignIn() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return Fail(L"no Run key");
    int started = 0;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        wchar_t value[2048] = {};
        DWORD valueBytes = sizeof value - sizeof(wchar_t);
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueBytes) !=
            ERROR_SUCCESS)
            break;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        wchar_t command[4096];
        if (!ExpandEnvironmentStringsW(value, command, 4096)) continue;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            RegCloseKey(key);
            return Fail(L"could not start", command);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::wprintf(L"Started=%ls\n", command);
        ++started;
    }
    RegCloseKey(key);
    std::wprintf(L"Count=%d\n", started);
    return 0;
}

// The command line goes to CreateProcessW untouched: NSIS reads "/D=" only
// unquoted and last, which an argument vector cannot express.
int Run(const wchar_t* commandLine) {
    std::wstring command = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return Fail(L"could not start", commandLine);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// The rectangle travels as a pointer: it is written into the window's
// process, where the window procedure reads it.
int SendDpiChanged(const wchar_t* title, int x, int y, int dpi) {
    HWND window = FindWindowW(nullptr, title);
    if (!window) return Fail(L"no window named", title);
    RECT current = {};
    GetWindowRect(window, &current);
    // Windows suggests the window's size scaled from its present DPI to the
    // new one.
    using GetDpi = UINT(WINAPI*)(HWND);
    auto getDpi = UserFunction<GetDpi>("GetDpiForWindow");
    const int oldDpi = getDpi && getDpi(window) ? static_cast<int>(getDpi(window)) : 96;
    const RECT suggested = {x, y, x + MulDiv(current.right - current.left, dpi, oldDpi),
                            y + MulDiv(current.bottom - current.top, dpi, oldDpi)};
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return Fail(L"cannot open the window's process");
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote || !WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
        CloseHandle(process);
        return Fail(L"cannot write the rectangle into the window's process");
    }
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    RECT after = {};
    GetWindowRect(window, &after);
    std::wprintf(L"Window=%ld %ld %ld %ld\n", after.left, after.top, after.right - after.left,
                 after.bottom - after.top);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"version" && argc == 3) return PrintVersion(argv[2]);
    if (command == L"manifest" && argc == 3) return PrintManifest(argv[2]);
    if (command == L"window-dpi" && argc == 3) return PrintWindowDpi(argv[2]);
    if (command == L"reg" && argc == 3) return PrintRegistryKey(argv[2]);
    if (command == L"sign-in" && argc == 2) return SignIn();
    if (command == L"run" && argc == 3) return Run(argv[2]);
    if (command == L"dpi-changed" && argc == 6)
        return SendDpiChanged(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
    std::fputws(L"usage: win_probe version FILE | manifest FILE | window-dpi TITLE | reg KEY | sign-in |"
                L" run \"COMMAND LINE\" | dpi-changed TITLE X Y DPI\n", stderr);
    return 2;
}
