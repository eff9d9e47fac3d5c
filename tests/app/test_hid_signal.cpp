// The program's HID signal goes through the run-time bus: descriptor 118 on
// a device change, 119 at quit, only to paths that hold "7a04".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/hid_signal.h"
#include "testing/virtual/virtual_bus.h"

namespace tray {
namespace {

// Forwards to the virtual bus and writes down every indexed-string request
// and every handle left open.
class RecordingBus final : public plat::HidBus {
public:
    // Holds a reference only, so the virtual bus must outlive the recorder; the fixture declares
    // the bus first, so it is built before the recorder and destroyed after it.
    explicit RecordingBus(vdev::VirtualBus& inner) : inner_(inner) {}
    // Path and string index of each GetIndexedString call, in call order; calls on handles not
    // opened through this recorder leave no entry.
    std::vector<std::pair<std::u16string, std::uint32_t>> requests;
    // open rises on each successful open and falls on each Close, so zero after a signal means
    // every handle was closed; cancels counts CancelIo calls.
    int open = 0, cancels = 0;

    bool EnumerateInterfaces(std::vector<plat::HidInterface>& out) override {
        if (failEnumerate) return false;
        return inner_.EnumerateInterfaces(out);
    }
    bool ContainerIdOf(const std::u16string& p, std::u16string& out) override { return inner_.ContainerIdOf(p, out); }
    // Failed opens are neither counted nor recorded; the path is kept per handle so
    // GetIndexedString can name the device that was asked.
    plat::HidHandle Open(const char16_t* path, plat::OpenMode mode, std::uint32_t* error) override {
        plat::HidHandle h = inner_.Open(path, mode, error);
        if (h) {
            ++open;
            paths_.emplace_back(h, path);
        }
        return h;
    }
    // Decrements for any handle passed, even one never opened here, so a stray close drives open
    // below zero.
    void Close(plat::HidHandle h) override {
        --open;
        // A closed handle's address may come back for the next open.
        std::erase_if(paths_, [h](const auto& entry) { return entry.first == h; });
        inner_.Close(h);
    }
    void CancelIo(plat::HidHandle h) override {
        ++cancels;
        inner_.CancelIo(h);
    }
    bool GetCaps(plat::HidHandle h, plat::HidCaps& o) override { return inner_.GetCaps(h, o); }
    bool GetAttributes(plat::HidHandle h, plat::HidAttributes& o) override { return inner_.GetAttributes(h, o); }
    bool GetProductString(plat::HidHandle h, char16_t* b, std::size_t n) override {
        return inner_.GetProductString(h, b, n);
    }
    bool GetManufacturerString(plat::HidHandle h, char16_t* b, std::size_t n) override {
        return inner_.GetManufacturerString(h, b, n);
    }
    bool GetSerialNumberString(plat::HidHandle h, char16_t* b, std::size_t n) override {
        return inner_.GetSerialNumberString(h, b, n);
    }
    // Every request must offer a 128-byte buffer; the request is recorded before forwarding,
    // whether or not the inner bus then finds the string.
    bool GetIndexedString(plat::HidHandle h, std::uint32_t index, void* buf, std::size_t bytes) override {
        for (auto& [handle, path] : paths_)
            if (handle == h) requests.emplace_back(path, index);
        EXPECT_EQ(bytes, 128u);
        return inner_.GetIndexedString(h, index, buf, bytes);
    }
    bool GetFeature(plat::HidHandle h, std::uint8_t* b, std::size_t n) override { return inner_.GetFeature(h, b, n); }
    bool SetFeature(plat::HidHandle h, const std::uint8_t* b, std::size_t n) override {
        return inner_.SetFeature(h, b, n);
    }
    bool SetOutputReport(plat::HidHandle h, const std::uint8_t* b, std::size_t n) override {
        return inner_.SetOutputReport(h, b, n);
    }
    bool GetInputReport(plat::HidHandle h, std::uint8_t* b, std::size_t n) override {
        return inner_.GetInputReport(h, b, n);
    }
    bool Write(plat::HidHandle h, const std::uint8_t* b, std::size_t n, std::uint32_t t, std::size_t* w) override {
        return inner_.Write(h, b, n, t, w);
    }
    bool Read(plat::HidHandle h, std::uint8_t* b, std::size_t n, std::uint32_t t, std::size_t* g) override {
        return inner_.Read(h, b, n, t, g);
    }
    // Set by a test to make enumeration fail without reaching the inner bus.
    bool failEnumerate = false;

private:
    vdev::VirtualBus& inner_;
    std::vector<std::pair<plat::HidHandle, std::u16string>> paths_;
};

// Only path and container are set; caps, strings and model keep their defaults, which is enough
// because the tests count requests, not answers.
vdev::InterfaceSpec Interface(std::u16string path, std::u16string container = u"{c0}") {
    vdev::InterfaceSpec spec;
    spec.path = std::move(path);
    spec.containerId = std::move(container);
    return spec;
}

class HidSignalTest : public ::testing::Test {
protected:
    vdev::VirtualBus bus;
    RecordingBus recorder{bus};
    std::u16string lower = vdev::HidPath(0x7a04, 0x0001, u"7&1a&0&0000");  // "vid_7a04"
    // Spelled out by hand with an upper-case "7A04", so the signal's case-sensitive search for
    // "7a04" misses it, while HidPath writes the ids in lower case.
    std::u16string upper = u"\\\\?\\hid#vid_7A04&pid_0002#8&2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    std::u16string other = vdev::HidPath(0x046d, 0xc077, u"9&3c&0&0000");
};

// Each signal must reach exactly the lower-case path, with index 118 for a device change and 119
// for quitting, and two CancelIo calls are expected across the two rounds.
TEST_F(HidSignalTest, AsksOnlyLowerCase7a04PathsForTheModesDescriptor) {
    bus.Add(Interface(lower));
    bus.Add(Interface(upper));
    bus.Add(Interface(other));
    struct Case {
        HidSignal signal;
        std::uint32_t index;
    };
    for (const Case& c : {Case{HidSignal::DevicesChanged, 118}, Case{HidSignal::Quitting, 119}}) {
        recorder.requests.clear();
        EXPECT_EQ(SignalHidDevices(recorder, c.signal), 1);
        ASSERT_EQ(recorder.requests.size(), 1u);
        EXPECT_EQ(recorder.requests[0].first, lower);
        EXPECT_EQ(recorder.requests[0].second, c.index);
    }
    EXPECT_EQ(recorder.open, 0);  // every handle closed again
    EXPECT_EQ(recorder.cancels, 2);
}

// Three paths contain "7a04": the first has no container and the second has it at position zero,
// so only "x7a04", with it at position one, is asked.
TEST_F(HidSignalTest, SkipsPathsWithoutContainerOrWith7a04First) {
    vdev::InterfaceSpec noContainer = Interface(lower, u"");
    bus.Add(noContainer);
    bus.Add(Interface(u"7a04-leading", u"{c1}"));  // "7a04" must start after the first character
    bus.Add(Interface(u"x7a04", u"{c2}"));
    SignalHidDevices(recorder, HidSignal::DevicesChanged);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].first, u"x7a04");
}

// A failOpens value of one makes only the first open fail, so the first signal reaches nobody and
// the second reaches the device; a failed enumeration then gives zero.
TEST_F(HidSignalTest, UnopenableDevicesAndFailedEnumerationAskNobody) {
    vdev::Faults& f = bus.Add(Interface(lower));
    f.failOpens = 1;
    EXPECT_EQ(SignalHidDevices(recorder, HidSignal::DevicesChanged), 0);
    EXPECT_EQ(SignalHidDevices(recorder, HidSignal::DevicesChanged), 1);
    recorder.failEnumerate = true;
    EXPECT_EQ(SignalHidDevices(recorder, HidSignal::Quitting), 0);
}

}  // namespace
}  // namespace tray
