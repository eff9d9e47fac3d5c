// HID access as a table of functions chosen at run time.
//
// The operating system's bus is the default. Tests and demos put a virtual bus
// in its place (testing/virtual), so the same device flows run in the Linux
// build and under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct HidCaps {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportLength = 0;
    std::uint16_t outputReportLength = 0;
    std::uint16_t featureReportLength = 0;
};

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

// One present HID interface as an enumeration reports it.
struct HidInterface {
    std::u16string path;         // as the system reports it
    std::u16string containerId;  // base container id of the physical device
    bool hasContainerId = false;
};

enum class OpenMode {
    Query,      // no read or write access: attributes, strings and feature reports
    ReadWrite,  // read and write access, overlapped: file-style reads and writes
};

// Error codes an open may report.
enum : std::uint32_t {
    kHidOk = 0,
    kHidErrorNotFound = 2,
    kHidErrorAccessDenied = 5,
    kHidErrorSharingViolation = 32,
    kHidErrorGeneric = 31,
    kHidErrorOperationAborted = 995,
    kHidErrorIoIncomplete = 996,  // an overlapped transfer is still under way
    kHidErrorIoPending = 997,
};

// One overlapped file-style transfer started on a handle; owned by the bus
// until EndTransfer. Each bus keeps its own state in a class derived from it.
struct HidTransfer {
    virtual ~HidTransfer() = default;
};

enum class TransferState {
    Done,     // finished; the count says how much moved
    Pending,  // still under way
    Failed,
};

struct HidDevice;  // opaque, owned by the bus
using HidHandle = HidDevice*;

class HidBus {
public:
    virtual ~HidBus() = default;

    // Present HID interfaces with their container ids; false when the list
    // cannot be had at all.
    virtual bool EnumerateInterfaces(std::vector<HidInterface>& out) = 0;
    // Container id of one present interface (exact, case-insensitive path match).
    virtual bool ContainerIdOf(const std::u16string& path, std::u16string& out) = 0;

    virtual HidHandle Open(const char16_t* path, OpenMode mode, std::uint32_t* error) = 0;
    virtual void Close(HidHandle h) = 0;
    virtual void CancelIo(HidHandle h) = 0;

    virtual bool GetCaps(HidHandle h, HidCaps& out) = 0;
    virtual bool GetAttributes(HidHandle h, HidAttributes& out) = 0;
    // Strings arrive as UTF-16 into a buffer of `bytes` bytes, as the device sends them.
    virtual bool GetProductString(HidHandle h, char16_t* buf, std::size_t bytes) = 0;
    virtual bool GetManufacturerString(HidHandle h, char16_t* buf, std::size_t bytes) = 0;
    virtual bool GetSerialNumberString(HidHandle h, char16_t* buf, std::size_t bytes) = 0;
    // Indexed strings carry raw bytes for several families; the buffer is bytes.
    virtual bool GetIndexedString(HidHandle h, std::uint32_t index, void* buf, std::size_t bytes) = 0;

    // Report id in buf[0]; len counts it.
    virtual bool GetFeature(HidHandle h, std::uint8_t* buf, std::size_t len) = 0;
    virtual bool SetFeature(HidHandle h, const std::uint8_t* buf, std::size_t len) = 0;
    virtual bool SetOutputReport(HidHandle h, const std::uint8_t* buf, std::size_t len) = 0;
    virtual bool GetInputReport(HidHandle h, std::uint8_t* buf, std::size_t len) = 0;

    // File-style transfers on a ReadWrite handle, each bounded by a timeout.
    virtual bool Write(HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs,
                       std::size_t* written) = 0;
    virtual bool Read(HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs,
                      std::size_t* got) = 0;

    // Overlapped transfers in steps, so the caller bounds the whole of one:
    // start it, wait a while, poll, and end it (which cancels it when it is
    // still pending). The buffer must stay valid until EndTransfer, which
    // returns only when the transfer can no longer touch it. Begin gives null
    // when the transfer could not be started, with the reason in *error.
    // A bus without its own overlapped I/O runs the whole transfer in Begin
    // through Write or Read.
    virtual HidTransfer* BeginWrite(HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t* error);
    virtual HidTransfer* BeginRead(HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t* error);
    // Waits up to ms for the transfer to finish; true when it has.
    virtual bool WaitTransfer(HidTransfer* t, std::uint32_t ms);
    // Without waiting: the state, the bytes moved so far, and the error
    // (kHidErrorIoIncomplete while pending, kHidOk when done).
    virtual TransferState PollTransfer(HidTransfer* t, std::size_t* count, std::uint32_t* error);
    virtual void EndTransfer(HidTransfer* t);
};

// The bus the library talks to now.
HidBus& ActiveHidBus();
// Put a bus in place; nullptr puts the operating system's bus back.
void SetHidBus(HidBus* bus);
// The operating system's bus (in the simulated backend: a bus with no devices).
HidBus& OsHidBus();

}  // namespace plat
