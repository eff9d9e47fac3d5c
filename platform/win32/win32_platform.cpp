// The production backend: each function is a few lines of Win32.
#include <windows.h>
#include <objbase.h>
#include <dbt.h>
extern "C" {
#include <hidsdi.h>
}

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/guarded.h"
#include "platform/platform.h"
#include "platform/win32/win32_module.h"

namespace plat {
namespace {

// Reinterprets UTF-16 text as wchar_t for the wide Win32 calls; on Windows both are 16-bit UTF-16
// units, so nothing is converted.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// Win32 calls window and timer procedures with their own signatures; these
// trampolines forward to the library's procedures.
struct Procedures {
    // Guards all three maps; each trampoline looks up under it and calls the procedure only after
    // releasing it, so a procedure may itself create windows or set timers without deadlocking.
    std::mutex lock;
    // Filled by RegisterWindowClass and read by CreateHiddenWindow, which hands the procedure to
    // each new window as its creation parameter.
    std::map<std::u16string, WindowProc> classes;
    // Filled by WindowTrampoline at WM_NCCREATE, the first message that carries the creation
    // parameter.
    std::map<HWND, WindowProc> windows;
    // Keyed by window and timer id, the pair that names a timer in Win32; setting the same pair
    // again replaces the procedure.
    std::map<std::pair<HWND, UINT_PTR>, TimerProc> timers;
};
// Never destroyed: the message-window thread may still dispatch while the
// process exits.
Procedures& Procs() {
    // The reference is initialised once, thread-safely, on the first call from any thread.
    static Procedures& p = *new Procedures;
    return p;
}

LRESULT CALLBACK WindowTrampoline(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(Procs().lock);
        auto it = Procs().windows.find(hwnd);
        if (it != Procs().windows.end()) {
            proc = it->second;
        } else if (msg == WM_NCCREATE || msg == WM_GETMINMAXINFO || msg == WM_NCCALCSIZE || msg == WM_CREATE) {
            // Messages sent inside CreateWindowExW, before it returns the handle.
            auto* cs = msg == WM_NCCREATE || msg == WM_CREATE ? reinterpret_cast<CREATESTRUCTW*>(lp) : nullptr;
            // WM_GETMINMAXINFO and WM_NCCALCSIZE carry no CREATESTRUCTW, so until the mapping is
            // made they reach DefWindowProcW; a window created with a null creation parameter
            // stays on DefWindowProcW for every message.
            if (cs && cs->lpCreateParams) {
                proc = reinterpret_cast<WindowProc>(cs->lpCreateParams);
                Procs().windows[hwnd] = proc;
            }
        }
    }
    // The procedure runs outside the lock, and its result goes back to Win32 as the message's
    // result.
    if (proc) return proc(reinterpret_cast<WindowHandle>(hwnd), msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

VOID CALLBACK TimerTrampoline(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    TimerProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(Procs().lock);
        auto it = Procs().timers.find({hwnd, id});
        // A tick for a timer with no procedure in the map is dropped.
        if (it != Procs().timers.end()) proc = it->second;
    }
    if (proc) Guarded([&] { proc(reinterpret_cast<WindowHandle>(hwnd), static_cast<std::uint32_t>(id)); });
}

std::wstring ApplicationTitle() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    // Strips the directory and the extension: "C:\Tools\scroll.exe" becomes "scroll"; a name
    // without a dot is kept whole.
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

}  // namespace

namespace {
std::atomic<std::size_t> g_detachedRunning{0};

DWORD WINAPI DetachedThread(void* arg) {
    {
        // Takes ownership of the function RunDetached allocated; the inner scope destroys it and
        // its captures before the count drops, so a count of zero means no detached work or its
        // state is still alive.
        std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
        Guarded([&] { (*work)(); });
    }
    g_detachedRunning.fetch_sub(1, std::memory_order_acq_rel);
    return 0;
}
}  // namespace

// A plain system thread: short-lived threads started through the C++ runtime
// were seen under Wine to stay unscheduled for seconds after creation.
bool RunDetached(std::function<void()> work) {
    KeepModuleLoaded();  // the thread runs the module's code, whoever started it
    auto* heap = new std::function<void()>(std::move(work));
    // Counted before the thread exists, so the thread's own decrement can never come first and
    // DetachedThreadsRunning never misses a started thread.
    g_detachedRunning.fetch_add(1, std::memory_order_acq_rel);
    HANDLE h = CreateThread(nullptr, 0, DetachedThread, heap, 0, nullptr);
    if (!h) {
        // No thread will free or uncount the work, so both are undone here.
        g_detachedRunning.fetch_sub(1, std::memory_order_acq_rel);
        delete heap;
        return false;
    }
    // Closing the handle does not stop the thread; it only lets the thread object go once the
    // thread ends.
    CloseHandle(h);
    return true;
}

std::size_t DetachedThreadsRunning() { return g_detachedRunning.load(std::memory_order_acquire); }

// A pinned module stays mapped until the process ends, whatever FreeLibrary
// calls its clients make.
void KeepModuleLoaded() {
    // Runs once per process; the flags pin the module containing this function, found by its own
    // address, and the result is kept only so the call happens once.
    static const bool pinned = [] {
        HMODULE m = nullptr;
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCWSTR>(&KeepModuleLoaded), &m) != FALSE;
    }();
    (void)pinned;
}

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }
std::uint64_t NowMs() { return GetTickCount64(); }

std::uint64_t NowUs() {
    // The counter's frequency is fixed at boot; the division is split so the
    // product never overflows.
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
    // With a 10 MHz counter, ticks * 1000000 would pass 64 bits after about 21 days. Worked:
    // frequency 10000000 and ticks 25000003 give 2 * 1000000 + 5000003 * 1000000 / 10000000 =
    // 2000000 + 500000 = 2500000 microseconds.
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

struct NamedMutex {
    HANDLE handle;
};

NamedMutex* CreateNamedMutex(const char16_t* name) {
    // Created unowned, so LockNamedMutex must take it; an existing mutex of the same name is
    // opened instead.
    HANDLE h = CreateMutexW(nullptr, FALSE, W(name));
    // Wine resolves the session namespace only as "Local\" (Windows takes
    // any case): a name spelt "LOCAL\..." is retried in that spelling, which
    // names the same object on Windows.
    if (!h && name && GetLastError() == ERROR_PATH_NOT_FOUND) {
        std::u16string n(name);
        // Lower-cases only A to Z in the first six units: "LOCAL\Foo" gives the prefix "local\"
        // and is retried as "Local\Foo"; a bare "LOCAL\" with nothing after it is not retried.
        std::u16string prefix = n.substr(0, 6);
        for (char16_t& c : prefix)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (n.size() > 6 && prefix == u"local\\") {
            n.replace(0, 6, u"Local\\");
            h = CreateMutexW(nullptr, FALSE, W(n.c_str()));
        }
    }
    // Each non-null result owns one handle and goes once to CloseNamedMutex.
    return h ? new NamedMutex{h} : nullptr;
}

bool LockNamedMutex(NamedMutex* m, std::uint32_t timeoutMs) {
    if (!m) return false;
    const DWORD r = WaitForSingleObject(m->handle, timeoutMs);
    // WAIT_ABANDONED also grants ownership: the previous owner ended without releasing, and the
    // caller now holds the mutex. A time-out or a failed wait returns false.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void UnlockNamedMutex(NamedMutex* m) {
    // Win32 lets only the owning thread release a mutex.
    if (m) ReleaseMutex(m->handle);
}

void CloseNamedMutex(NamedMutex* m) {
    if (!m) return;
    CloseHandle(m->handle);
    delete m;
}

bool ReadWindowsBuild(std::u16string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    wchar_t buf[1024] = {};  // 2048 bytes
    // One wchar_t is held back from the size given to the registry, so the zeroed last unit ends
    // the string even when the stored value lacks a terminator.
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG r = RegQueryValueExW(key, L"CurrentBuild", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    // Only string types are accepted; on any failure out is left unchanged.
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    out.assign(reinterpret_cast<const char16_t*>(buf));
    return true;
}

bool RegisterWindowClass(const char16_t* className, WindowProc proc) {
    KeepModuleLoaded();  // the class's windows call the module's procedure until the process ends
    {
        std::lock_guard<std::mutex> lock(Procs().lock);
        // Stored before RegisterClassW runs, so the map is updated even when that call fails, as
        // for a class name already registered.
        Procs().classes[className] = proc;
    }
    WNDCLASSW wc = {};
    // Every class shares the one trampoline; the class's own procedure reaches each window through
    // the creation parameter.
    wc.lpfnWndProc = WindowTrampoline;
    wc.hInstance = ThisModule();
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = W(className);
    return RegisterClassW(&wc) != 0;
}

WindowHandle CreateHiddenWindow(const char16_t* className, const char16_t* title, int x, int y, int width,
                                int height) {
    // Null when the class was not registered through RegisterWindowClass; the window then runs on
    // DefWindowProcW alone.
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(Procs().lock);
        auto it = Procs().classes.find(className);
        if (it != Procs().classes.end()) proc = it->second;
    }
    // WS_OVERLAPPEDWINDOW without WS_VISIBLE keeps the window hidden until shown; the procedure
    // rides in lpCreateParams for WindowTrampoline to find at WM_NCCREATE.
    HWND hwnd = CreateWindowExW(0, W(className), W(title), WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, nullptr,
                                ThisModule(), reinterpret_cast<void*>(proc));
    return reinterpret_cast<WindowHandle>(hwnd);
}

std::intptr_t DefaultWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return DefWindowProcW(reinterpret_cast<HWND>(window), msg, wParam, lParam);
}

bool GetWindowMessage(WindowHandle window, WindowMessage& out) {
    MSG msg;
    const BOOL r = GetMessageW(&msg, reinterpret_cast<HWND>(window), 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop with false.
    if (r <= 0) return false;
    out.window = reinterpret_cast<WindowHandle>(msg.hwnd);
    out.message = msg.message;
    out.wParam = msg.wParam;
    out.lParam = msg.lParam;
    return true;
}

void DispatchWindowMessage(const WindowMessage& m) {
    MSG msg = {};
    msg.hwnd = reinterpret_cast<HWND>(m.window);
    msg.message = m.message;
    msg.wParam = m.wParam;
    msg.lParam = m.lParam;
    // WindowMessage keeps neither the original time nor the cursor point; the time is this
    // thread's last message time and pt stays zero.
    msg.time = GetMessageTime();
    // Key messages yield character messages posted to the same queue, before the message itself is
    // dispatched.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessageW(reinterpret_cast<HWND>(window), msg, wParam, lParam) != 0;
}

void SetWindowTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms, TimerProc proc) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    {
        std::lock_guard<std::mutex> lock(Procs().lock);
        // Stored before SetTimer so the first tick already finds the procedure.
        Procs().timers[{hwnd, id}] = proc;
    }
    SetTimer(hwnd, id, ms, TimerTrampoline);
}

void KillWindowTimer(WindowHandle window, std::uint32_t id) {
    KillTimer(reinterpret_cast<HWND>(window), id);
}

bool RegisterRawInput(const RawInputUsage* entries, int count, WindowHandle target) {
    if (count <= 0) return false;
    RAWINPUTDEVICE devices[16] = {};
    // At most 16 usages are registered; further entries are ignored.
    if (count > 16) count = 16;
    for (int i = 0; i < count; ++i) {
        devices[i].usUsagePage = entries[i].usagePage;
        devices[i].usUsage = entries[i].usage;
        devices[i].dwFlags = entries[i].flags;
        devices[i].hwndTarget = reinterpret_cast<HWND>(target);
    }
    return RegisterRawInputDevices(devices, static_cast<UINT>(count), sizeof(RAWINPUTDEVICE)) != FALSE;
}

bool RegisterHidNotifications(WindowHandle target) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // Filters for the HID interface class, so the target window receives WM_DEVICECHANGE for HID
    // devices arriving and leaving.
    HidD_GetHidGuid(&filter.dbcc_classguid);
    return RegisterDeviceNotificationW(reinterpret_cast<HWND>(target), &filter, DEVICE_NOTIFY_WINDOW_HANDLE) !=
           nullptr;
}

void ShowErrorBox(const char16_t* text) {
    // No owner window; the caption is the executable's base name.
    MessageBoxW(nullptr, W(text), ApplicationTitle().c_str(), MB_OK);
}

// RemoveForegroundHook is in win32_input.cpp, beside its installation.

void RemoveHook(HookHandle h) { UnhookWindowsHookEx(reinterpret_cast<HHOOK>(h)); }

// SUCCEEDED also counts S_FALSE, returned when COM was already initialised on this thread; each
// true result needs its own ComUninitialize on the same thread.
bool ComInitialize() { return SUCCEEDED(CoInitialize(nullptr)); }
void ComUninitialize() { CoUninitialize(); }

}  // namespace plat
