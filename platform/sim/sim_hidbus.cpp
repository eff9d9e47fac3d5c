// The simulated system has no HID devices of its own: tests put a virtual
// bus in place (testing/virtual) to present devices.
#include "platform/hidbus.h"

namespace plat {
namespace {

// A bus with no devices: enumeration succeeds with an empty list, and every call that takes a
// handle fails, since Open never hands one out.
class EmptyBus final : public HidBus {
public:
    bool EnumerateInterfaces(std::vector<HidInterface>& out) override {
        // Cleared so a caller reusing a vector never sees stale entries.
        out.clear();
        return true;
    }
    bool ContainerIdOf(const std::u16string&, std::u16string&) override { return false; }
    // Writes the not-found code only when the caller passes a place for it; the returned handle is
    // always null.
    HidHandle Open(const char16_t*, OpenMode, std::uint32_t* error) override {
        if (error) *error = kHidErrorNotFound;
        return nullptr;
    }
    void Close(HidHandle) override {}
    void CancelIo(HidHandle) override {}
    bool GetCaps(HidHandle, HidCaps&) override { return false; }
    bool GetAttributes(HidHandle, HidAttributes&) override { return false; }
    bool GetProductString(HidHandle, char16_t*, std::size_t) override { return false; }
    bool GetManufacturerString(HidHandle, char16_t*, std::size_t) override { return false; }
    bool GetSerialNumberString(HidHandle, char16_t*, std::size_t) override { return false; }
    bool GetIndexedString(HidHandle, std::uint32_t, void*, std::size_t) override { return false; }
    bool GetFeature(HidHandle, std::uint8_t*, std::size_t) override { return false; }
    bool SetFeature(HidHandle, const std::uint8_t*, std::size_t) override { return false; }
    bool SetOutputReport(HidHandle, const std::uint8_t*, std::size_t) override { return false; }
    bool GetInputReport(HidHandle, std::uint8_t*, std::size_t) override { return false; }
    bool Write(HidHandle, const std::uint8_t*, std::size_t, std::uint32_t, std::size_t*) override { return false; }
    bool Read(HidHandle, std::uint8_t*, std::size_t, std::uint32_t, std::size_t*) override { return false; }
};

}  // namespace

HidBus& OsHidBus() {
    // Allocated and never deleted, so the bus is not destroyed at exit while other threads may
    // still call into it; the reference is bound once, on the first call.
    static EmptyBus& bus = *new EmptyBus;  // outlives the library's threads
    return bus;
}

}  // namespace plat
