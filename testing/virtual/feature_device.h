// The base of every chip family's virtual device: a HID interface that takes
// commands as feature reports (or file-style writes) with the family's report
// id, length and checksum, answers busy with bit 7 of byte 1 while it works,
// and keeps a log of everything it was sent. A family's twin derives from it
// and implements only what its commands mean (Answer); the framing, the busy
// bit and the fault knobs are here once.
//
// Like every virtual device it models the device, not the library: it checks
// the checksum as the device would and never includes library code.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How a family's device frames what it takes and what it answers.
struct WireFormat {
    enum class Kind : std::uint8_t {
        Feature,  // commands and replies as feature reports of `length` bytes
        File,     // file-style writes and reads: no id, no checksum added
    };
    enum class Check : std::uint8_t {
        None,
        XorLast,               // last byte is the XOR of bytes 1 to length-2
        XorLastUnlessCommand9, // the same, but a command 9 carries its own last byte
    };
    Kind kind = Kind::Feature;
    std::uint8_t reportId = 0;
    std::uint8_t length = 0;  // with the id
    Check check = Check::None;
};

// A file-style transport that no family of the list owns; each family's
// wire formats are in its twin's header (testing/virtual/family_<family>.h).
namespace wire {
inline constexpr WireFormat kFami{WireFormat::Kind::File, 0, 32, WireFormat::Check::None};
}  // namespace wire

// XOR of bytes 1 to length-2: the checksum the XOR families carry in their last byte.
std::uint8_t XorOfPayload(std::span<const std::uint8_t> report);

// One report or write the device received, in order.
struct Received {
    enum class Kind : std::uint8_t { Feature, Output, File } kind;
    std::vector<std::uint8_t> bytes;
    bool checksumOk = true;  // false: the device ignored it
};

class FeatureDevice : public DeviceModel, public std::enable_shared_from_this<FeatureDevice> {
public:
    explicit FeatureDevice(WireFormat wire);

    // Fault knobs besides the bus's (Faults); a test may turn them while the
    // library talks to the device.
    std::atomic<int> busyReads{0};              // the next N status reads answer busy
    std::atomic<bool> busyForever{false};       // every status read answers busy
    std::atomic<int> busyAfterCommand{0};       // each command keeps it busy for N reads
    std::atomic<std::uint32_t> busyMsAfterCommand{0};  // ...and for N ms (by the reading thread's clock)
    std::atomic<bool> noReply{false};           // commands are taken and logged, never answered
    std::atomic<bool> badReplyChecksum{false};  // replies go out with a wrong checksum byte
    std::atomic<bool> vanishMidCommand{false};  // the device leaves the bus right after the next command

    // Everything the device was sent, in order; the commands it took; how
    // many status (feature) reads it answered and how many failed.
    std::vector<Received> Log() const;
    std::vector<std::vector<std::uint8_t>> Commands() const;
    int StatusReads() const { return statusReads_.load(); }
    int Writes() const { return writes_.load(); }
    void ClearLog();

    // Puts the device on the bus as `spec` (its model becomes this device);
    // the vanish knob acts through the returned bus knobs.
    Faults& AddTo(VirtualBus& bus, InterfaceSpec spec);
    Faults& PlugInto(VirtualBus& bus, InterfaceSpec spec);

    const WireFormat& Wire() const { return wire_; }

    // DeviceModel
    bool GetFeature(std::uint8_t* buf, std::size_t len) override;
    bool SetFeature(const std::uint8_t* buf, std::size_t len) override;
    bool SetOutputReport(const std::uint8_t* buf, std::size_t len) override;
    plat::TransferState WriteTransfer(const std::uint8_t* buf, std::size_t len, std::size_t* written) override;
    plat::TransferState ReadTransfer(std::uint8_t* buf, std::size_t len, std::size_t* got) override;
    bool Write(const std::uint8_t* buf, std::size_t len, std::size_t* written) override;
    bool Read(std::uint8_t* buf, std::size_t len, std::size_t* got) override;

protected:
    // What the family's device does with one command that passed its checks
    // (the whole report, id first). `reply` comes sized to the family length
    // (File kind: empty), zeroed, with the report id in byte 0; the base puts
    // the checksum on. Return false to leave the command unanswered. Called
    // with the device's lock held, one command at a time.
    virtual bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) = 0;
    // An output report (some families take commands this way too).
    virtual bool AnswerOutput(std::span<const std::uint8_t> report) { return false; }
    // Whether the reply to this command carries the family's checksum in its
    // last byte; a device may use that byte for data in some replies.
    virtual bool SealsReplyTo(std::span<const std::uint8_t> command) const { return true; }

    // The status report that reads return until the first answer.
    void SetStatus(std::vector<std::uint8_t> report);
    // Status reads answer busy for the next `ms` milliseconds, as a device
    // does while it works on its own (erasing flash). Counted on the clock of
    // the thread that talks to the device (plat::NowMs), so a test thread with
    // fast sleeps waits it out without real time passing. Safe from Answer.
    void BusyFor(std::uint32_t ms);

private:
    bool ChecksumOk(std::span<const std::uint8_t> report) const;
    void Seal(std::vector<std::uint8_t>& reply) const;
    void TakeCommand(std::span<const std::uint8_t> bytes, Received::Kind kind);

    const WireFormat wire_;
    mutable std::mutex m_;
    std::vector<Received> log_;
    std::vector<std::uint8_t> status_;              // what a feature read answers now
    std::deque<std::vector<std::uint8_t>> reads_;   // file-style replies waiting to be read
    int busyLeft_ = 0;
    std::atomic<std::uint64_t> busyUntilUs_{0};  // by the platform's microsecond clock
    std::atomic<int> statusReads_{0};
    std::atomic<int> writes_{0};
    Faults* faults_ = nullptr;
};

// Answers every command with the command itself (busy bit clear): a device
// that is always ready, for tests and benchmarks of the transports.
class LoopbackDevice final : public FeatureDevice {
public:
    using FeatureDevice::FeatureDevice;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;
};

// A vendor collection (usage page 0xFF00) whose feature length fits the wire
// format, for a device that `FeatureDevice::AddTo` puts on the bus.
InterfaceSpec FeatureInterface(std::uint16_t vendorId, std::uint16_t productId, const std::u16string& instance,
                               const WireFormat& wire, int collection = 0);

}  // namespace vdev
