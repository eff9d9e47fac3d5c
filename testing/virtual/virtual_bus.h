// A HID bus of virtual devices that plugs into the library's run-time HidBus
// table in both builds. Each interface has a Windows-style path, capabilities,
// ids, strings and a device model that answers reports as the device would;
// fault knobs make it misbehave. A virtual device never calls library code:
// plugging and unplugging only sends the system's device-change notification
// to the library's message window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hidbus.h"

namespace vdev {

constexpr char16_t kHidInterfaceGuid[] = u"{4d1e55b2-f16f-11cf-88cb-001111000030}";

// What a device does with reports and transfers. Calls for one device come
// one at a time, so a model needs no lock of its own.
class DeviceModel {
public:
    virtual ~DeviceModel() = default;
    // Report id in buf[0]; len counts it.
    virtual bool GetFeature(std::uint8_t* buf, std::size_t len) { return false; }
    virtual bool SetFeature(const std::uint8_t* buf, std::size_t len) { return false; }
    virtual bool SetOutputReport(const std::uint8_t* buf, std::size_t len) { return false; }
    virtual bool GetInputReport(std::uint8_t* buf, std::size_t len) { return false; }
    // File-style transfers on a read-write handle.
    virtual bool Write(const std::uint8_t* buf, std::size_t len, std::size_t* written) { return false; }
    virtual bool Read(std::uint8_t* buf, std::size_t len, std::size_t* got) { return false; }
    // Overlapped file-style transfers: a read with nothing to deliver yet
    // answers Pending and is asked again each time the caller polls it.
    virtual plat::TransferState WriteTransfer(const std::uint8_t* buf, std::size_t len, std::size_t* written) {
        return Write(buf, len, written) ? plat::TransferState::Done : plat::TransferState::Failed;
    }
    virtual plat::TransferState ReadTransfer(std::uint8_t* buf, std::size_t len, std::size_t* got) {
        return Read(buf, len, got) ? plat::TransferState::Done : plat::TransferState::Failed;
    }
    // The pending transfers on the handle were cancelled.
    virtual void Cancelled() {}
};

// Holds the calls on one device's handles until the test opens it again: the
// way to stop a library thread inside a request to the device, let another
// thread run, then let the first go on.
class CallGate {
public:
    enum class Holds { Nothing, EveryCall, FeatureWrites };
    void Close(Holds what);
    void Open();
    // Waits until at least `count` calls are held; false on time-out.
    bool WaitUntilHeld(int count = 1, unsigned timeoutMs = 5000);
    // The bus's side, on entry to every call; `featureWrite` for SetFeature.
    void Pass(bool featureWrite);

private:
    std::mutex m_;
    std::condition_variable cv_;
    Holds holds_ = Holds::Nothing;  // guarded by m_
    int held_ = 0;                  // guarded by m_
};

// Knobs a test turns on one device, also while the library talks to it.
struct Faults {
    CallGate gate;
    std::atomic<int> failOpens{0};                  // this many opens fail...
    std::atomic<std::uint32_t> openError{plat::kHidErrorGeneric};  // ...with this error
    std::atomic<bool> failFeatureRead{false};       // GetFeature fails
    std::atomic<std::uint32_t> answerDelayMs{0};    // every call on a handle answers this late
    std::atomic<bool> vanishOnNextCall{false};      // the next call unplugs the device and fails
    // Overlapped transfers never finish, whatever the device does: a
    // platform that keeps answering "pending".
    std::atomic<bool> transfersNeverFinish{false};
};

struct InterfaceSpec {
    std::u16string path;  // as the system reports it
    std::u16string containerId;
    plat::HidCaps caps;
    plat::HidAttributes attributes;
    std::optional<std::u16string> product, manufacturer, serial;  // nullopt: the device has none
    std::map<std::uint32_t, std::vector<std::uint8_t>> indexedStrings;
    std::shared_ptr<DeviceModel> model;  // null: answers no report
};

// "\\?\hid#vid_1a2b&pid_0001[&mi_01][&col02]#<instance>#{hid guid}": the
// collections of one device share the instance id but for its last digits.
std::u16string HidPath(std::uint16_t vendorId, std::uint16_t productId, const std::u16string& instance,
                       int collection = 0, int interfaceNumber = -1);

// The same path as raw input names it: upper-case ids and "Col".
std::u16string RawInputStyle(const std::u16string& path);

class VirtualBus final : public plat::HidBus {
public:
    // Adds an interface without telling anyone, as if it had been there all
    // along. The returned knobs stay valid while the bus lives.
    Faults& Add(InterfaceSpec spec);
    // Adds it and delivers the arrival notification to the library's window.
    Faults& Plug(InterfaceSpec spec);
    // Removes it (open handles fail from now on) and delivers the removal.
    bool Unplug(const std::u16string& path);
    void RemoveAll();
    // Frees the removed devices that no handle holds any more. Their Faults
    // references die with them: for a caller that keeps none, such as a fuzz
    // target that fills the bus afresh for every input.
    void ForgetRemoved();
    Faults* FaultsOf(const std::u16string& path);
    // The capabilities of a present interface (case-insensitive path match).
    std::optional<plat::HidCaps> CapsOf(const std::u16string& path);

    int OpenHandles() const { return openHandles_.load(); }
    // Overlapped transfers begun and not yet ended, and how many ended while
    // still pending (cancelled).
    int LiveTransfers() const { return liveTransfers_.load(); }
    int CancelledTransfers() const { return cancelledTransfers_.load(); }
    // Runs once, before the first enumeration or open: a lab fills the bus
    // from its scenario here, after every family has registered its twin.
    void SetPopulator(std::function<void(VirtualBus&)> populate);
    int OpensOf(const std::u16string& path);

    // plat::HidBus
    bool EnumerateInterfaces(std::vector<plat::HidInterface>& out) override;
    bool ContainerIdOf(const std::u16string& path, std::u16string& out) override;
    plat::HidHandle Open(const char16_t* path, plat::OpenMode mode, std::uint32_t* error) override;
    void Close(plat::HidHandle h) override;
    void CancelIo(plat::HidHandle h) override;
    bool GetCaps(plat::HidHandle h, plat::HidCaps& out) override;
    bool GetAttributes(plat::HidHandle h, plat::HidAttributes& out) override;
    bool GetProductString(plat::HidHandle h, char16_t* buf, std::size_t bytes) override;
    bool GetManufacturerString(plat::HidHandle h, char16_t* buf, std::size_t bytes) override;
    bool GetSerialNumberString(plat::HidHandle h, char16_t* buf, std::size_t bytes) override;
    bool GetIndexedString(plat::HidHandle h, std::uint32_t index, void* buf, std::size_t bytes) override;
    bool GetFeature(plat::HidHandle h, std::uint8_t* buf, std::size_t len) override;
    bool SetFeature(plat::HidHandle h, const std::uint8_t* buf, std::size_t len) override;
    bool SetOutputReport(plat::HidHandle h, const std::uint8_t* buf, std::size_t len) override;
    bool GetInputReport(plat::HidHandle h, std::uint8_t* buf, std::size_t len) override;
    bool Write(plat::HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs,
               std::size_t* written) override;
    bool Read(plat::HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t timeoutMs,
              std::size_t* got) override;
    plat::HidTransfer* BeginWrite(plat::HidHandle h, const std::uint8_t* buf, std::size_t len,
                                  std::uint32_t* error) override;
    plat::HidTransfer* BeginRead(plat::HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t* error) override;
    bool WaitTransfer(plat::HidTransfer* t, std::uint32_t ms) override;
    plat::TransferState PollTransfer(plat::HidTransfer* t, std::size_t* count, std::uint32_t* error) override;
    void EndTransfer(plat::HidTransfer* t) override;

    struct Device;  // one plugged interface

private:
    std::shared_ptr<Device> Find(const std::u16string& path);
    std::shared_ptr<Device> Take(const std::u16string& path);
    template <typename Fn>
    bool Call(plat::HidHandle h, Fn fn, bool featureWrite = false);
    // A write or read transfer: checks the handle, then `start` runs the model's side.
    template <typename Transfer, typename Start>
    plat::HidTransfer* BeginTransfer(plat::HidHandle h, std::unique_ptr<Transfer> t, std::uint32_t* error, Start start);

    mutable std::mutex m_;
    std::vector<std::shared_ptr<Device>> devices_;
    // Removed devices stay allocated, so a test's Faults reference and a
    // late handle never point at freed memory.
    std::vector<std::shared_ptr<Device>> retired_;
    std::atomic<int> openHandles_{0};
    std::atomic<int> liveTransfers_{0};
    std::atomic<int> cancelledTransfers_{0};
    std::recursive_mutex populateLock_;
    bool populating_ = false;  // guarded by populateLock_
    std::atomic<bool> populated_{false};
    std::function<void(VirtualBus&)> populate_;
    void PopulateOnce();
};

// The process's virtual bus, put in place of the system's bus on first use.
// It lives until the process ends, as the library's detached threads may
// still hold its handles.
VirtualBus& Bus();

// Sends the system's device-interface arrival or removal notification for the
// path to the library's message window and waits until it was handled. False
// when the library has no window.
bool NotifyDeviceChange(std::uint32_t event, const std::u16string& path);

}  // namespace vdev
