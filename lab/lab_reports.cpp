// Input reports in the lab: scripted ones from the scenario and single ones
// a client asks for (AMLAB_SendReport), raised as Windows raises a HID
// device's input: a WM_INPUT to the library's message window whose raw-input
// block and device name the library reads with GetRawInputData and
// GetRawInputDeviceInfoW. The lab answers those two calls for the blocks and
// devices it made by taking their entries in this DLL's import table; every
// other handle goes on to user32, so real raw input (Wine's own mouse and
// keyboard) is read as before.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/core/library_state.h"
#include "lab/lab.h"
#include "lab/lab_reports.h"
#include "platform/guarded.h"
#include "testing/virtual/virtual_bus.h"

// This DLL's import table entries of the two calls (i686 stdcall names).
extern "C" void* g_importGetRawInputData __asm__("__imp__GetRawInputData@20");
extern "C" void* g_importGetRawInputDeviceInfoW __asm__("__imp__GetRawInputDeviceInfoW@16");

namespace lab {
namespace {

using GetDataFn = UINT(WINAPI*)(HRAWINPUT, UINT, LPVOID, PUINT, UINT);
using GetInfoFn = UINT(WINAPI*)(HANDLE, UINT, LPVOID, PUINT);

constexpr DWORD kSendTimeoutMs = 5000;
constexpr DWORD kWindowPollMs = 20;
constexpr DWORD kWindowWaitMs = 60000;

GetDataFn g_realGetData = nullptr;
GetInfoFn g_realGetInfo = nullptr;

// One virtual device as raw input knows it; its address is its handle.
struct RawDevice {
    std::u16string name;
};

struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::unique_ptr<RawDevice>> devices;  // by raw-input name; kept for good
    std::map<HRAWINPUT, std::vector<std::uint8_t>> blocks;        // while their WM_INPUT is handled
};

Registry& R() {
    static Registry& r = *new Registry;  // the library's threads may read at exit
    return r;
}

RawDevice* DeviceFor(const std::u16string& rawName) {
    std::lock_guard<std::mutex> hold(R().lock);
    auto& slot = R().devices[rawName];
    if (!slot) slot = std::make_unique<RawDevice>(RawDevice{rawName});
    return slot.get();
}

// Copies `have` bytes into the caller's buffer the way the system does:
// a null buffer asks for the size, a short one fails.
UINT Answer(const void* have, UINT bytes, LPVOID data, PUINT size, UINT unit) {
    if (!size) return static_cast<UINT>(-1);
    const UINT units = bytes / unit;
    if (!data) {
        *size = units;
        return 0;
    }
    if (*size < units) {
        *size = units;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    std::memcpy(data, have, bytes);
    return units;
}

UINT WINAPI LabGetRawInputData(HRAWINPUT h, UINT command, LPVOID data, PUINT size, UINT headerSize) {
    std::vector<std::uint8_t> block;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        auto it = R().blocks.find(h);
        if (it != R().blocks.end()) block = it->second;
    }
    if (block.empty()) return g_realGetData(h, command, data, size, headerSize);
    if (headerSize != sizeof(RAWINPUTHEADER)) return static_cast<UINT>(-1);
    if (command == RID_HEADER) return Answer(block.data(), sizeof(RAWINPUTHEADER), data, size, 1);
    if (command != RID_INPUT) return static_cast<UINT>(-1);
    return Answer(block.data(), static_cast<UINT>(block.size()), data, size, 1);
}

UINT WINAPI LabGetRawInputDeviceInfoW(HANDLE device, UINT command, LPVOID data, PUINT size) {
    const RawDevice* mine = nullptr;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        for (const auto& [name, d] : R().devices)
            if (reinterpret_cast<HANDLE>(d.get()) == device) mine = d.get();
    }
    if (!mine) return g_realGetInfo(device, command, data, size);
    if (command != RIDI_DEVICENAME) return static_cast<UINT>(-1);
    // Characters with the end mark.
    const std::u16string& n = mine->name;
    return Answer(n.c_str(), static_cast<UINT>((n.size() + 1) * sizeof(char16_t)), data, size, sizeof(char16_t));
}

template <typename Fn>
void Take(void*& entry, Fn replacement, Fn& original) {
    DWORD old = 0;
    if (!VirtualProtect(&entry, sizeof entry, PAGE_READWRITE, &old)) return;
    original = reinterpret_cast<Fn>(entry);
    entry = reinterpret_cast<void*>(replacement);
    VirtualProtect(&entry, sizeof entry, old, &old);
}

// The block Windows would make for one report of a HID device: the header,
// then RAWHID with one report of the report's own length.
std::vector<std::uint8_t> HidBlock(HANDLE device, const std::uint8_t* bytes, std::size_t length) {
    const std::size_t dataAt = offsetof(RAWINPUT, data.hid.bRawData);
    std::vector<std::uint8_t> block(dataAt + length, 0);
    auto* raw = reinterpret_cast<RAWINPUT*>(block.data());
    raw->header.dwType = RIM_TYPEHID;
    raw->header.dwSize = static_cast<DWORD>(block.size());
    raw->header.hDevice = device;
    raw->header.wParam = RIM_INPUTSINK;  // the message window takes input in the background
    raw->data.hid.dwSizeHid = static_cast<DWORD>(length);
    raw->data.hid.dwCount = 1;
    std::memcpy(block.data() + dataAt, bytes, length);
    return block;
}

HWND LibraryWindow() {
    return reinterpret_cast<HWND>(amlib::State().messageWindow.load(std::memory_order_acquire));
}

struct Replay {
    std::vector<vdev::ScriptedReport> reports;
};

DWORD WINAPI ReplayThread(void* param) {
    std::unique_ptr<Replay> replay(static_cast<Replay*>(param));
    // The library's window exists once its first enumeration has finished.
    DWORD waited = 0;
    while (!LibraryWindow() && waited < kWindowWaitMs) {
        Sleep(kWindowPollMs);
        waited += kWindowPollMs;
    }
    if (!LibraryWindow()) return 0;
    const DWORD start = GetTickCount();
    for (const vdev::ScriptedReport& r : replay->reports) {
        const DWORD spent = GetTickCount() - start;
        if (r.afterMs > spent) Sleep(r.afterMs - spent);
        SendReport(r.path, r.bytes.data(), r.bytes.size());
    }
    return 0;
}

}  // namespace

void InstallRawInputAnswers() {
    Take(g_importGetRawInputData, &LabGetRawInputData, g_realGetData);
    Take(g_importGetRawInputDeviceInfoW, &LabGetRawInputDeviceInfoW, g_realGetInfo);
}

bool SendReport(const std::u16string& path, const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0 || length > vdev::kMaxScriptedReport || !g_realGetData) return false;
    // Any spelling of a virtual interface's path; raw input names it its own way.
    if (!vdev::Bus().CapsOf(path)) return false;
    HWND window = LibraryWindow();
    if (!window) return false;
    RawDevice* device = DeviceFor(vdev::RawInputStyle(path));
    // Each block's handle is the address of a byte of its own, unique while
    // the block lives.
    auto tag = std::make_unique<std::uint8_t>(0);
    const auto handle = reinterpret_cast<HRAWINPUT>(tag.get());
    {
        std::lock_guard<std::mutex> hold(R().lock);
        R().blocks[handle] = HidBlock(reinterpret_cast<HANDLE>(device), bytes, length);
    }
    DWORD_PTR result = 0;
    const bool handled = SendMessageTimeoutW(window, WM_INPUT, RIM_INPUTSINK, reinterpret_cast<LPARAM>(handle),
                                             SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
    std::lock_guard<std::mutex> hold(R().lock);
    R().blocks.erase(handle);
    return handled;
}

void StartReplay(std::vector<vdev::ScriptedReport> reports) {
    if (reports.empty()) return;
    auto* replay = new Replay{std::move(reports)};
    HANDLE thread = CreateThread(nullptr, 0, ReplayThread, replay, 0, nullptr);
    if (thread) CloseHandle(thread);
    else delete replay;
}

}  // namespace lab

extern "C" AMLIB_API int AMLIB_CALL AMLAB_SendReport(const am_wchar* path, const unsigned char* bytes,
                                                     int length) try {
    if (!path || length <= 0) return 0;
    return lab::SendReport(reinterpret_cast<const char16_t*>(path), bytes, static_cast<std::size_t>(length)) ? 1 : 0;
} catch (...) {
    return plat::Contained(0);
}
