// Cursor, keys, SendInput, raw-input blocks and the hooks with the library's
// procedures, through user32.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/win32/win32_module.h"

namespace plat {
namespace {

std::atomic<ForegroundHookProc> g_foregroundProc{nullptr};
std::atomic<MouseHookProc> g_mouseProc{nullptr};
std::atomic<KeyboardHookProc> g_keyboardProc{nullptr};

// The last window handed to the foreground procedure.
std::atomic<HWND> g_lastForeground{nullptr};
constexpr DWORD kForegroundPollMs = 100;

VOID CALLBACK ForegroundTrampoline(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (!hwnd) return;
    g_lastForeground.store(hwnd, std::memory_order_relaxed);
    if (ForegroundHookProc proc = g_foregroundProc.load(std::memory_order_relaxed))
        proc(reinterpret_cast<WindowHandle>(hwnd));
}

// Wine 8 raises no EVENT_SYSTEM_FOREGROUND at all, and its focus events come
// before the foreground switch that an X activation makes, so under Wine a
// thread of its own looks at the foreground window every 100 ms and hands a
// change to the hook's thread through a message-only window there. The
// hook's thread wakes only for a change: a timer on it woke it about 60 times
// a second, as every tick went through the client's message loop.
constexpr UINT kForegroundChanged = WM_APP + 0x3A1;
constexpr wchar_t kRelayClass[] = L"TrelliskForegroundRelay";

struct ForegroundWatch {
    HWND relay = nullptr;   // on the hook's thread
    HANDLE stop = nullptr;  // set to end the watching thread
    HANDLE thread = nullptr;
};
std::atomic<ForegroundWatch*> g_foregroundWatch{nullptr};

LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kForegroundChanged) return DefWindowProcW(hwnd, msg, wp, lp);
    HWND foreground = reinterpret_cast<HWND>(wp);
    // A WinEvent may have reported the same change already.
    if (g_lastForeground.exchange(foreground, std::memory_order_relaxed) == foreground) return 0;
    if (ForegroundHookProc proc = g_foregroundProc.load(std::memory_order_relaxed))
        proc(reinterpret_cast<WindowHandle>(foreground));
    return 0;
}

DWORD WINAPI WatchForeground(void* arg) {
    const ForegroundWatch* watch = static_cast<const ForegroundWatch*>(arg);
    HWND seen = GetForegroundWindow();
    while (WaitForSingleObject(watch->stop, kForegroundPollMs) == WAIT_TIMEOUT) {
        HWND foreground = GetForegroundWindow();
        if (!foreground || foreground == seen) continue;
        seen = foreground;
        PostMessageW(watch->relay, kForegroundChanged, reinterpret_cast<WPARAM>(foreground), 0);
    }
    return 0;
}

// Called on the hook's thread, which owns the relay window.
void StartForegroundWatch() {
    if (g_foregroundWatch.load()) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RelayProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kRelayClass;
    RegisterClassW(&wc);  // fails harmlessly when a second start finds it registered
    auto* watch = new ForegroundWatch;
    watch->relay = CreateWindowExW(0, kRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
    watch->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watch->relay && watch->stop)
        watch->thread = CreateThread(nullptr, 0, WatchForeground, watch, 0, nullptr);
    if (!watch->thread) {
        if (watch->relay) DestroyWindow(watch->relay);
        if (watch->stop) CloseHandle(watch->stop);
        delete watch;
        return;
    }
    g_foregroundWatch.store(watch);
}

void StopForegroundWatch() {
    ForegroundWatch* watch = g_foregroundWatch.exchange(nullptr);
    if (!watch) return;
    SetEvent(watch->stop);
    WaitForSingleObject(watch->thread, INFINITE);
    CloseHandle(watch->thread);
    CloseHandle(watch->stop);
    // A window is destroyed by its own thread; a change still queued for it
    // goes with it.
    if (GetWindowThreadProcessId(watch->relay, nullptr) == GetCurrentThreadId()) DestroyWindow(watch->relay);
    else PostMessageW(watch->relay, WM_CLOSE, 0, 0);
    delete watch;
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

LRESULT CALLBACK MouseTrampoline(int code, WPARAM wp, LPARAM lp) {
    MouseHookProc proc = g_mouseProc.load(std::memory_order_relaxed);
    if (code == HC_ACTION && proc) {
        const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
        const MouseHookEvent e{static_cast<std::uint32_t>(wp), {m->pt.x, m->pt.y}, m->mouseData, m->flags, m->time,
                               m->dwExtraInfo};
        if (const std::intptr_t r = proc(e)) return r;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK KeyboardTrampoline(int code, WPARAM wp, LPARAM lp) {
    KeyboardHookProc proc = g_keyboardProc.load(std::memory_order_relaxed);
    if (code == HC_ACTION && proc) {
        const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        const KeyHookEvent e{static_cast<std::uint32_t>(wp), k->vkCode, k->scanCode, k->flags, k->time,
                             k->dwExtraInfo};
        if (const std::intptr_t r = proc(e)) return r;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

bool CursorPosition(Point& screen) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    screen = {p.x, p.y};
    return true;
}

bool SetCursorPosition(Point screen) { return SetCursorPos(screen.x, screen.y) != FALSE; }

bool ConfineCursor(const Rect* screen) {
    if (!screen) return ClipCursor(nullptr) != FALSE;
    const RECT r{screen->left, screen->top, screen->right, screen->bottom};
    return ClipCursor(&r) != FALSE;
}

bool MouseButtonsSwapped() { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }

bool KeyIsDown(std::uint8_t virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

std::size_t InjectInput(const InputEvent* events, std::size_t count) {
    std::vector<INPUT> inputs(count);
    for (std::size_t i = 0; i < count; ++i) {
        INPUT& in = inputs[i];
        if (events[i].kind == InputEvent::Kind::Mouse) {
            const MouseInput& m = events[i].mouse;
            in.type = INPUT_MOUSE;
            in.mi.dx = m.dx;
            in.mi.dy = m.dy;
            in.mi.mouseData = m.mouseData;
            in.mi.dwFlags = m.flags;
            in.mi.time = m.time;
            in.mi.dwExtraInfo = m.extraInfo;
        } else {
            const KeyInput& k = events[i].key;
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = k.virtualKey;
            in.ki.wScan = k.scanCode;
            in.ki.dwFlags = k.flags;
            in.ki.time = k.time;
            in.ki.dwExtraInfo = k.extraInfo;
        }
    }
    if (count == 0) return 0;
    return SendInput(static_cast<UINT>(count), inputs.data(), sizeof(INPUT));
}

RawReadResult ReadRawInput(RawInputHandle handle, std::size_t maxBytes, RawInputBlock& out) {
    const HRAWINPUT h = reinterpret_cast<HRAWINPUT>(handle);
    UINT size = 0;
    if (GetRawInputData(h, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return RawReadResult::Failed;
    if (size >= maxBytes) return RawReadResult::TooLarge;
    // RAWINPUT needs the alignment of its pointers; a vector of them gives it.
    std::vector<std::uintptr_t> buffer((size + sizeof(std::uintptr_t) - 1) / sizeof(std::uintptr_t) + 1);
    UINT room = size;
    if (GetRawInputData(h, RID_INPUT, buffer.data(), &room, sizeof(RAWINPUTHEADER)) != size)
        return RawReadResult::Failed;
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    out = RawInputBlock{};
    out.bytes.assign(bytes, bytes + size);
    out.type = static_cast<RawInputType>(raw->header.dwType);
    out.device = reinterpret_cast<RawDeviceHandle>(raw->header.hDevice);
    out.wParam = static_cast<std::uint32_t>(raw->header.wParam);
    switch (raw->header.dwType) {
    case RIM_TYPEMOUSE: {
        const RAWMOUSE& m = raw->data.mouse;
        out.mouse = {m.usFlags, m.usButtonFlags, static_cast<std::int16_t>(m.usButtonData),
                     static_cast<std::uint32_t>(m.ulRawButtons), m.lLastX, m.lLastY,
                     static_cast<std::uint32_t>(m.ulExtraInformation)};
        break;
    }
    case RIM_TYPEKEYBOARD: {
        const RAWKEYBOARD& k = raw->data.keyboard;
        out.keyboard = {k.MakeCode, k.Flags, k.VKey, k.Message, static_cast<std::uint32_t>(k.ExtraInformation)};
        break;
    }
    case RIM_TYPEHID: {
        const RAWHID& hid = raw->data.hid;
        out.hidReportSize = hid.dwSizeHid;
        out.hidReportCount = hid.dwCount;
        const std::size_t offset = reinterpret_cast<const std::uint8_t*>(hid.bRawData) - bytes;
        const std::size_t total = static_cast<std::size_t>(hid.dwSizeHid) * hid.dwCount;
        if (offset + total > size) return RawReadResult::Failed;
        out.hidData.assign(bytes + offset, bytes + offset + total);
        break;
    }
    default: return RawReadResult::Failed;
    }
    return RawReadResult::Ok;
}

RawNameResult RawInputDeviceName(RawDeviceHandle device, std::size_t bufferChars, std::u16string& out) {
    if (bufferChars == 0) return RawNameResult::TooLong;
    std::vector<wchar_t> buf(bufferChars, L'\0');
    UINT chars = static_cast<UINT>(bufferChars);
    SetLastError(ERROR_SUCCESS);
    const UINT r = GetRawInputDeviceInfoW(reinterpret_cast<HANDLE>(device), RIDI_DEVICENAME, buf.data(), &chars);
    if (r == static_cast<UINT>(-1) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) return RawNameResult::TooLong;
    // A null handle (injected input) or a device gone since the block came.
    if (r == 0 || r == static_cast<UINT>(-1)) return RawNameResult::Unreadable;
    out.assign(reinterpret_cast<const char16_t*>(buf.data()));
    return RawNameResult::Ok;
}

HookHandle InstallForegroundHook(ForegroundHookProc proc) {
    g_foregroundProc.store(proc);
    g_lastForeground.store(GetForegroundWindow());
    if (proc && RunningUnderWine()) StartForegroundWatch();
    return reinterpret_cast<HookHandle>(SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                        ForegroundTrampoline, 0, 0, WINEVENT_OUTOFCONTEXT));
}

void RemoveForegroundHook(HookHandle h) {
    StopForegroundWatch();
    UnhookWinEvent(reinterpret_cast<HWINEVENTHOOK>(h));
}

HookHandle InstallMouseHook(MouseHookProc proc) {
    g_mouseProc.store(proc);
    return reinterpret_cast<HookHandle>(SetWindowsHookExW(WH_MOUSE_LL, MouseTrampoline, ThisModule(), 0));
}

HookHandle InstallKeyboardHook(KeyboardHookProc proc) {
    g_keyboardProc.store(proc);
    return reinterpret_cast<HookHandle>(SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardTrampoline, ThisModule(), 0));
}

}  // namespace plat
