// The operating system's HID bus: SetupAPI enumeration and the HID class
// driver's calls on handles opened with CreateFileW.
#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <algorithm>
#include <vector>

#include "platform/hidbus.h"

namespace plat {

// A handle of the operating system's bus is the interface's file handle
// itself, so a client that opened an interface with CreateFileW can hand it
// to the exported transports. HidDevice is never defined here.
namespace {

// A bus handle is the operating system's file handle reinterpreted; Open never hands out
// INVALID_HANDLE_VALUE, so null alone means no handle.
HidHandle FromOs(HANDLE h) { return reinterpret_cast<HidHandle>(h); }

constexpr DWORD kBaseContainerIdProperty = 36;  // SPDRP_BASE_CONTAINERID

const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
// A null handle maps to INVALID_HANDLE_VALUE, the system's value for no handle.
HANDLE H(HidHandle h) { return h ? reinterpret_cast<HANDLE>(h) : INVALID_HANDLE_VALUE; }

// Case-insensitive for ASCII letters only; adding 32 turns 'A' to 'Z' into 'a' to 'z'. Texts of
// different lengths never match.
bool SameText(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// Calls visit(path, containerId, hasContainerId) for each present HID interface;
// stops when visit returns false.
template <typename Visit>
bool ForEachInterface(Visit visit) {
    GUID hid;
    // Asks the HID library for the HID interface class GUID, which drives both the device set and
    // its enumeration.
    HidD_GetHidGuid(&hid);
    HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return false;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA itf = {};
        itf.cbSize = sizeof(itf);
        // The first failure ends the walk, whether the list is exhausted or the call fails for
        // another reason.
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hid, index, &itf)) break;
        DWORD needed = 0;
        // This first call only asks for the needed size; it fails by design and fills needed.
        SetupDiGetDeviceInterfaceDetailW(set, &itf, nullptr, 0, &needed, nullptr);
        // A size too small for the fixed part of the detail structure skips the interface.
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // One extra zeroed wchar_t keeps DevicePath terminated even when the detail fills all of
        // needed.
        std::vector<std::uint8_t> buf(needed + sizeof(wchar_t), 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buf.data());
        // cbSize must be the structure's own size, not the size of the buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA info = {};
        info.cbSize = sizeof(info);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, needed, nullptr, &info)) continue;
        // The property is read into one wchar_t less than the buffer, so the zero fill keeps it
        // terminated; on failure it stays empty and hasContainer is false.
        wchar_t container[2048] = {};
        const bool hasContainer =
            SetupDiGetDeviceRegistryPropertyW(set, &info, kBaseContainerIdProperty, nullptr,
                                              reinterpret_cast<BYTE*>(container), sizeof(container) - sizeof(wchar_t),
                                              nullptr) != FALSE;
        if (!visit(std::u16string(reinterpret_cast<const char16_t*>(detail->DevicePath)),
                   std::u16string(reinterpret_cast<const char16_t*>(container)), hasContainer))
            break;
    }
    SetupDiDestroyDeviceInfoList(set);
    // True even when visit stopped early; false only when the device set could not be made.
    return true;
}

// Waits a bounded time for an overlapped transfer; cancels it when it is late.
bool FinishOverlapped(HANDLE h, OVERLAPPED& ov, BOOL started, std::uint32_t timeoutMs, std::size_t* count) {
    DWORD done = 0;
    // A TRUE start means the transfer finished at once.
    bool ok = started != FALSE;
    if (!started && GetLastError() == ERROR_IO_PENDING) {
        // On a time-out the transfer is cancelled, and the blocking GetOverlappedResult below
        // waits for the cancellation to settle, so the caller's OVERLAPPED and buffer are not
        // touched after return; a cancelled transfer reports false.
        if (WaitForSingleObject(ov.hEvent, timeoutMs) != WAIT_OBJECT_0) CancelIo(h);
        ok = GetOverlappedResult(h, &ov, &done, TRUE) != FALSE;
    } else if (started) {
        // A transfer that finished at once only needs its byte count, so no waiting is done.
        GetOverlappedResult(h, &ov, &done, FALSE);
    }
    // A failed or cancelled transfer reports 0 bytes. The event is closed on every path, so the
    // caller must have created one.
    if (count) *count = ok ? done : 0;
    CloseHandle(ov.hEvent);
    return ok;
}

class OsBus final : public HidBus {
public:
    bool EnumerateInterfaces(std::vector<HidInterface>& out) override {
        out.clear();
        // Every interface is collected; visit never stops the walk.
        return ForEachInterface([&](std::u16string path, std::u16string container, bool has) {
            out.push_back({std::move(path), std::move(container), has});
            return true;
        });
    }

    // Stops at the first interface whose path matches case-insensitively. When that interface has
    // no container id, or none matches, the result is false and out is unchanged.
    bool ContainerIdOf(const std::u16string& path, std::u16string& out) override {
        bool found = false;
        ForEachInterface([&](const std::u16string& p, const std::u16string& container, bool has) {
            if (!SameText(p, path)) return true;
            if (has) {
                out = container;
                found = true;
            }
            return false;
        });
        return found;
    }

    HidHandle Open(const char16_t* path, OpenMode mode, std::uint32_t* error) override {
        SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
        // ReadWrite asks for read and write access and shares only reading; any other mode asks
        // for no read or write access and shares both, so it does not clash with other openers.
        const DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : 0;
        const DWORD share = mode == OpenMode::ReadWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
        // The handle is inheritable, and it is opened for overlapped use, which Read, Write and
        // the Begin calls rely on.
        HANDLE h = CreateFileW(W(path), access, share, &sa, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (error) *error = GetLastError();
            return nullptr;
        }
        // kHidOk reports success, and GetLastError reports a failure.
        if (error) *error = kHidOk;
        return FromOs(h);
    }

    void Close(HidHandle h) override {
        // A null handle is ignored.
        if (h) CloseHandle(H(h));
    }

    void CancelIo(HidHandle h) override {
        if (h) ::CancelIo(H(h));
    }

    bool GetCaps(HidHandle h, HidCaps& out) override {
        PHIDP_PREPARSED_DATA pp = nullptr;
        // A null handle or unreadable preparsed data fails before anything needs freeing.
        if (!h || !HidD_GetPreparsedData(H(h), &pp)) return false;
        HIDP_CAPS caps = {};
        const bool ok = HidP_GetCaps(pp, &caps) == HIDP_STATUS_SUCCESS;
        // Freed before the result is checked, so both paths release it.
        HidD_FreePreparsedData(pp);
        if (!ok) return false;
        out.usagePage = caps.UsagePage;
        out.usage = caps.Usage;
        out.inputReportLength = caps.InputReportByteLength;
        out.outputReportLength = caps.OutputReportByteLength;
        out.featureReportLength = caps.FeatureReportByteLength;
        return true;
    }

    bool GetAttributes(HidHandle h, HidAttributes& out) override {
        HIDD_ATTRIBUTES a = {};
        a.Size = sizeof(a);
        if (!h || !HidD_GetAttributes(H(h), &a)) return false;
        out.vendorId = a.VendorID;
        out.productId = a.ProductID;
        out.versionNumber = a.VersionNumber;
        return true;
    }

    // bytes is the buffer size in bytes, not in characters.
    bool GetProductString(HidHandle h, char16_t* buf, std::size_t bytes) override {
        return h && HidD_GetProductString(H(h), buf, static_cast<ULONG>(bytes));
    }
    bool GetManufacturerString(HidHandle h, char16_t* buf, std::size_t bytes) override {
        return h && HidD_GetManufacturerString(H(h), buf, static_cast<ULONG>(bytes));
    }
    bool GetSerialNumberString(HidHandle h, char16_t* buf, std::size_t bytes) override {
        return h && HidD_GetSerialNumberString(H(h), buf, static_cast<ULONG>(bytes));
    }
    bool GetIndexedString(HidHandle h, std::uint32_t index, void* buf, std::size_t bytes) override {
        return h && HidD_GetIndexedString(H(h), index, buf, static_cast<ULONG>(bytes));
    }

    bool GetFeature(HidHandle h, std::uint8_t* buf, std::size_t len) override {
        return h && HidD_GetFeature(H(h), buf, static_cast<ULONG>(len));
    }
    bool SetFeature(HidHandle h, const std::uint8_t* buf, std::size_t len) override {
        std::vector<std::uint8_t> copy(buf, buf + len);  // the call takes a non-const buffer
        return h && HidD_SetFeature(H(h), copy.data(), static_cast<ULONG>(len));
    }
    bool SetOutputReport(HidHandle h, const std::uint8_t* buf, std::size_t len) override {
        std::vector<std::uint8_t> copy(buf, buf + len);
        return h && HidD_SetOutputReport(H(h), copy.data(), static_cast<ULONG>(len));
    }
    bool GetInputReport(HidHandle h, std::uint8_t* buf, std::size_t len) override {
        return h && HidD_GetInputReport(H(h), buf, static_cast<ULONG>(len));
    }

    bool Write(HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs,
               std::size_t* written) override {
        // The byte count is cleared first, so it reads 0 on every failure, a null handle included.
        if (written) *written = 0;
        if (!h) return false;
        OVERLAPPED ov = {};
        // Manual-reset event for this one call; FinishOverlapped closes it.
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const BOOL started = WriteFile(H(h), buf, static_cast<DWORD>(len), nullptr, &ov);
        return FinishOverlapped(H(h), ov, started, timeoutMs, written);
    }

    bool Read(HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs, std::size_t* got) override {
        if (got) *got = 0;
        if (!h) return false;
        OVERLAPPED ov = {};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const BOOL started = ReadFile(H(h), buf, static_cast<DWORD>(len), nullptr, &ov);
        return FinishOverlapped(H(h), ov, started, timeoutMs, got);
    }

    // The write sends a copy of the caller's bytes, so the caller's buffer may change once Begin
    // returns.
    HidTransfer* BeginWrite(HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t* error) override {
        return Begin(h, buf, nullptr, len, error);
    }
    // The read lands in the transfer's own buffer, and the caller's buffer receives it only when
    // PollTransfer sees success.
    HidTransfer* BeginRead(HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t* error) override {
        return Begin(h, nullptr, buf, len, error);
    }
    bool WaitTransfer(HidTransfer* t, std::uint32_t ms) override;
    TransferState PollTransfer(HidTransfer* t, std::size_t* count, std::uint32_t* error) override;
    void EndTransfer(HidTransfer* t) override;

private:
    HidTransfer* Begin(HidHandle h, const std::uint8_t* source, std::uint8_t* target, std::size_t len,
                       std::uint32_t* error);
};

// The transfer owns its OVERLAPPED, event and bytes: a driver that completes
// after we gave up writes into memory that is still ours, never into the
// caller's buffer.
struct Win32Transfer final : HidTransfer {
    // file is borrowed from the caller and never closed by the transfer.
    HANDLE file = INVALID_HANDLE_VALUE;
    OVERLAPPED ov = {};
    std::vector<std::uint8_t> bytes;
    // This buffer must stay valid until PollTransfer reports completion.
    std::uint8_t* target = nullptr;  // a read's destination, filled when it is done
    // Once a poll sees the end, the outcome is kept in these fields and later polls do not ask the
    // system again.
    bool finished = false;
    bool ok = false;
    DWORD count = 0;
    DWORD error = ERROR_SUCCESS;
};

// How long a cancelled transfer may take to let go of its memory before it
// is left to the system (its memory is then never freed, never reused).
constexpr DWORD kCancelSettleMs = 100;

HidTransfer* OsBus::Begin(HidHandle h, const std::uint8_t* source, std::uint8_t* target, std::size_t len,
                          std::uint32_t* error) {
    if (!h) {
        if (error) *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    auto* t = new Win32Transfer;
    t->file = H(h);
    t->target = target;
    if (source) {
        // A write sends a copy of the caller's bytes; a read gets len zeroed bytes.
        t->bytes.assign(source, source + len);
    } else {
        t->bytes.assign(len, 0);
    }
    // Manual reset, created signalled and reset before use.
    t->ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!t->ov.hEvent) {
        if (error) *error = GetLastError();
        delete t;
        return nullptr;
    }
    ResetEvent(t->ov.hEvent);
    const BOOL started = source ? WriteFile(t->file, t->bytes.data(), static_cast<DWORD>(len), nullptr, &t->ov)
                                : ReadFile(t->file, t->bytes.data(), static_cast<DWORD>(len), nullptr, &t->ov);
    // The error is read straight after the call, before anything else can change it.
    const DWORD why = started ? ERROR_SUCCESS : GetLastError();
    // Finishing at once and pending both return the transfer; any other error frees it and reports
    // the error.
    if (!started && why != ERROR_IO_PENDING) {
        CloseHandle(t->ov.hEvent);
        delete t;
        if (error) *error = why;
        return nullptr;
    }
    if (error) *error = kHidOk;
    return t;
}

bool OsBus::WaitTransfer(HidTransfer* base, std::uint32_t ms) {
    auto* t = dynamic_cast<Win32Transfer*>(base);
    // Only reports whether the event is signalled, which completion and cancellation both do; a
    // transfer of another type counts as ready at once, and PollTransfer fetches the result.
    return !t || WaitForSingleObject(t->ov.hEvent, ms) == WAIT_OBJECT_0;
}

TransferState OsBus::PollTransfer(HidTransfer* base, std::size_t* count, std::uint32_t* error) {
    auto* t = dynamic_cast<Win32Transfer*>(base);
    if (!t) return TransferState::Failed;
    if (!t->finished) {
        DWORD done = 0;
        // Passing FALSE makes this a non-blocking check.
        if (GetOverlappedResult(t->file, &t->ov, &done, FALSE)) {
            t->finished = t->ok = true;
            t->count = done;
            t->error = ERROR_SUCCESS;
            // Only a successful read copies, and never more than its own buffer holds.
            if (t->target) std::copy_n(t->bytes.data(), std::min<std::size_t>(done, t->bytes.size()), t->target);
        } else if ((t->error = GetLastError()) != ERROR_IO_INCOMPLETE) {
            t->finished = true;
            t->count = done;
        }
    }
    if (count) *count = t->count;
    // A pending transfer always reports kHidErrorIoIncomplete, whatever its last stored error.
    if (error) *error = t->finished ? t->error : kHidErrorIoIncomplete;
    if (!t->finished) return TransferState::Pending;
    return t->ok ? TransferState::Done : TransferState::Failed;
}

void OsBus::EndTransfer(HidTransfer* base) {
    auto* t = dynamic_cast<Win32Transfer*>(base);
    // A transfer this bus did not create is deleted as the base type.
    if (!t) {
        delete base;
        return;
    }
    if (!t->finished) {
        // Cancels only this transfer's I/O on the handle, not other transfers on the same file.
        CancelIoEx(t->file, &t->ov);
        DWORD done = 0;
        if (WaitForSingleObject(t->ov.hEvent, kCancelSettleMs) != WAIT_OBJECT_0 &&
            !GetOverlappedResult(t->file, &t->ov, &done, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE) {
            // The driver holds on to the transfer: its memory stays its own.
            return;
        }
    }
    // Reached when the transfer was finished, its event was signalled, or its result is no longer
    // incomplete; the driver has then let go of ov and bytes, so they can be freed.
    CloseHandle(t->ov.hEvent);
    delete t;
}

}  // namespace

HidBus& OsHidBus() {
    // Made on first call and never destroyed, so the same bus object stays usable during static
    // destruction.
    static OsBus& bus = *new OsBus;
    return bus;
}

}  // namespace plat
