/*
 * Implements a virtual HID device for tests. Commands arrive through SetFeature, WriteTransfer or
 * SetOutputReport, are logged under m_, checked against the wire format's checksum, and handed to
 * the subclass's Answer. A Feature-kind answer replaces the status report that GetFeature returns,
 * and byte 1 carries the busy bit while any busy knob or deadline holds. A File-kind answer is
 * queued for ReadTransfer instead. Tests may turn the public atomic knobs at any time, while the
 * log, status, read queue and fault pointer change only with m_ held. vanishMidCommand reaches the
 * bus only after AddTo or PlugInto has stored faults_.
 */
#include "testing/virtual/feature_device.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace vdev {

namespace {
// Index of the status byte whose top bit GetFeature sets to answer busy; LoopbackDevice::Answer
// clears the same bit.
constexpr std::size_t kStatusByte = 1;
constexpr std::uint8_t kBusyBit = 0x80;
}  // namespace

// Skips byte 0 (the report id) and the last byte (the checksum slot), so reports shorter than 3
// bytes give 0. Example: {id, 0x01, 0x02, 0x03, chk} gives 0x01^0x02^0x03 = 0x00.
std::uint8_t XorOfPayload(std::span<const std::uint8_t> report) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < report.size(); ++i) x ^= report[i];
    return x;
}

// A Feature-kind device starts with a status of `length` zero bytes with the report id in byte 0;
// a File-kind device keeps an empty status.
FeatureDevice::FeatureDevice(WireFormat wire) : wire_(wire) {
    if (wire_.kind == WireFormat::Kind::Feature) {
        status_.assign(wire_.length, 0);
        if (!status_.empty()) status_[0] = wire_.reportId;
    }
}

// Returns a copy taken under the lock, so a test can read it while another thread sends commands.
std::vector<Received> FeatureDevice::Log() const {
    std::lock_guard<std::mutex> lock(m_);
    return log_;
}

// Leaves out only reports whose checksum failed; output reports and file writes are always logged
// as passing, so they are included.
std::vector<std::vector<std::uint8_t>> FeatureDevice::Commands() const {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::vector<std::uint8_t>> out;
    for (const Received& r : log_)
        if (r.checksumOk) out.push_back(r.bytes);
    return out;
}

// Resets the counters along with the log, but leaves the status report, busy state and queued file
// replies as they are.
void FeatureDevice::ClearLog() {
    std::lock_guard<std::mutex> lock(m_);
    log_.clear();
    statusReads_ = 0;
    writes_ = 0;
}

// The model is set before the spec moves into the bus. faults_ is stored under m_ because
// TakeCommand reads it with m_ held.
Faults& FeatureDevice::AddTo(VirtualBus& bus, InterfaceSpec spec) {
    spec.model = shared_from_this();
    Faults& f = bus.Add(std::move(spec));
    std::lock_guard<std::mutex> lock(m_);
    faults_ = &f;
    return f;
}

Faults& FeatureDevice::PlugInto(VirtualBus& bus, InterfaceSpec spec) {
    // The knobs are wired before the library hears of the device.
    spec.model = shared_from_this();
    // Copied because `spec` is moved into the bus on the next line, and the notification still
    // needs the path.
    const std::u16string path = spec.path;
    Faults& f = bus.Add(std::move(spec));
    {
        std::lock_guard<std::mutex> lock(m_);
        faults_ = &f;
    }
    NotifyDeviceChange(0x8000, path);  // DBT_DEVICEARRIVAL
    return f;
}

// No lock is taken because busyUntilUs_ is atomic, so Answer can call this while m_ is held. A
// plain store replaces any later deadline. Example: ms = 250 sets the deadline 250000 µs past now.
void FeatureDevice::BusyFor(std::uint32_t ms) { busyUntilUs_ = plat::NowUs() + std::uint64_t{ms} * 1000; }

void FeatureDevice::SetStatus(std::vector<std::uint8_t> report) {
    std::lock_guard<std::mutex> lock(m_);
    status_ = std::move(report);
}

// With no check every report passes, whatever its length. Otherwise only the first `length` bytes
// are checked and any bytes past them are ignored. A report shorter than `length`, or a format
// shorter than 3, fails.
bool FeatureDevice::ChecksumOk(std::span<const std::uint8_t> report) const {
    if (wire_.check == WireFormat::Check::None) return true;
    if (report.size() < wire_.length || wire_.length < 3) return false;
    const auto frame = report.first(wire_.length);
    // In this variant a command whose byte 1 is 9 passes without its last byte being compared.
    if (wire_.check == WireFormat::Check::XorLastUnlessCommand9 && frame[1] == 9) return true;
    return frame.back() == XorOfPayload(frame);
}

// The checksum is written first and then inverted when badReplyChecksum is on. Example: a payload
// XOR of 0x5A is sent as 0xA5. The inversion also applies with Check::None.
void FeatureDevice::Seal(std::vector<std::uint8_t>& reply) const {
    if (reply.size() < 3) return;
    if (wire_.check != WireFormat::Check::None) reply.back() = XorOfPayload(reply);
    if (badReplyChecksum.load()) reply.back() ^= 0xFF;
}

// Called with m_ held.
void FeatureDevice::TakeCommand(std::span<const std::uint8_t> bytes, Received::Kind kind) {
    // File writes carry no checksum and always pass.
    const bool ok = kind == Received::Kind::File || ChecksumOk(bytes);
    // Logged before the checks, so dropped reports still appear in Log with checksumOk false, and
    // writes_ counts every report received.
    log_.push_back({kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ok});
    writes_.fetch_add(1);
    // exchange makes the knob one-shot. It is used up even when the device is on no bus and
    // faults_ is null.
    if (vanishMidCommand.exchange(false) && faults_) faults_->vanishOnNextCall = true;
    // A report with a wrong checksum is dropped, as the device's firmware does.
    if (!ok || noReply.load()) return;
    std::vector<std::uint8_t> reply;
    if (wire_.kind == WireFormat::Kind::Feature) {
        reply.assign(wire_.length, 0);
        reply[0] = wire_.reportId;
    }
    // If Answer declines, the status report, busy state and read queue stay unchanged.
    if (!Answer(bytes, reply)) return;
    // File replies are not sealed; only the bad-checksum knob touches their last byte before they
    // are queued for ReadTransfer.
    if (wire_.kind == WireFormat::Kind::File) {
        if (badReplyChecksum.load() && !reply.empty()) reply.back() ^= 0xFF;
        reads_.push_back(std::move(reply));
        return;
    }
    if (SealsReplyTo(bytes)) Seal(reply);
    status_ = std::move(reply);
    // Replaces any busy-read count left over from the previous command rather than adding to it.
    busyLeft_ = busyAfterCommand.load();
    // Busy for a while after the command, unless the command itself made it busy for longer (an erase).
    const std::uint64_t after = plat::NowUs() + std::uint64_t{busyMsAfterCommand.load()} * 1000;
    if (after > busyUntilUs_.load()) busyUntilUs_ = after;
}

// The caller must place the report id in buf[0]; any other id, or a File-kind device, is refused
// without counting a read.
bool FeatureDevice::GetFeature(std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!buf || len == 0 || wire_.kind != WireFormat::Kind::Feature || buf[0] != wire_.reportId) return false;
    statusReads_.fetch_add(1);
    std::memset(buf, 0, len);
    // A shorter status is padded with the zeros set above; a longer one is cut to `len`.
    std::memcpy(buf, status_.data(), std::min(len, status_.size()));
    bool busy = busyForever.load() || plat::NowUs() < busyUntilUs_.load();
    // The counted reads are used up only once time-based busy has ended. Example: with
    // busyAfterCommand = 2, the first two reads after the deadline answer busy and the third does
    // not.
    if (!busy && busyLeft_ > 0) busy = (--busyLeft_, true);
    if (!busy) {
        int left = busyReads.load();
        // Decrements the test's counter without losing a value a test stores meanwhile, and never
        // takes it below zero.
        while (left > 0 && !busyReads.compare_exchange_weak(left, left - 1)) {
        }
        busy = left > 0;
    }
    // A one-byte read has no status byte, so it can never show busy.
    if (busy && len > kStatusByte) buf[kStatusByte] |= kBusyBit;
    return true;
}

bool FeatureDevice::SetFeature(const std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!buf || len == 0 || wire_.kind != WireFormat::Kind::Feature) return false;
    // Returns true even when TakeCommand drops the report for a bad checksum, as a real
    // set-feature call succeeds either way.
    TakeCommand(std::span<const std::uint8_t>(buf, len), Received::Kind::Feature);
    return true;
}

bool FeatureDevice::SetOutputReport(const std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!buf || len == 0) return false;
    // Accepted on either wire kind and logged without a checksum check; the result is whatever
    // AnswerOutput returns, false by default.
    log_.push_back({Received::Kind::Output, std::vector<std::uint8_t>(buf, buf + len), true});
    writes_.fetch_add(1);
    return AnswerOutput(std::span<const std::uint8_t>(buf, len));
}

plat::TransferState FeatureDevice::WriteTransfer(const std::uint8_t* buf, std::size_t len, std::size_t* written) {
    std::lock_guard<std::mutex> lock(m_);
    if (written) *written = 0;
    if (!buf || wire_.kind != WireFormat::Kind::File) return plat::TransferState::Failed;
    // A zero-length write is accepted too. The whole length is reported as written even if Answer
    // declines to reply.
    TakeCommand(std::span<const std::uint8_t>(buf, len), Received::Kind::File);
    if (written) *written = len;
    return plat::TransferState::Done;
}

plat::TransferState FeatureDevice::ReadTransfer(std::uint8_t* buf, std::size_t len, std::size_t* got) {
    std::lock_guard<std::mutex> lock(m_);
    if (got) *got = 0;
    if (!buf || wire_.kind != WireFormat::Kind::File) return plat::TransferState::Failed;
    // Nothing to deliver yet: the read waits, as a HID read does.
    if (reads_.empty()) return plat::TransferState::Pending;
    std::vector<std::uint8_t> reply = std::move(reads_.front());
    reads_.pop_front();
    // A buffer shorter than the reply gets its first `len` bytes; the rest of that reply is
    // discarded.
    const std::size_t n = std::min(len, reply.size());
    std::memcpy(buf, reply.data(), n);
    if (got) *got = n;
    return plat::TransferState::Done;
}

bool FeatureDevice::Write(const std::uint8_t* buf, std::size_t len, std::size_t* written) {
    // A Pending transfer counts as failure here, so this read-style wrapper never waits.
    return WriteTransfer(buf, len, written) == plat::TransferState::Done;
}

bool FeatureDevice::Read(std::uint8_t* buf, std::size_t len, std::size_t* got) {
    return ReadTransfer(buf, len, got) == plat::TransferState::Done;
}

// A File-kind reply starts empty and becomes a full copy of the command. A Feature-kind reply
// keeps the family length, with the command copied over and truncated, and the busy bit in byte 1
// cleared. The base then reseals the last byte when the format has a checksum.
bool LoopbackDevice::Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) {
    if (reply.empty()) {
        reply.assign(command.begin(), command.end());
    } else {
        std::copy_n(command.begin(), std::min(command.size(), reply.size()), reply.begin());
        reply[1] &= static_cast<std::uint8_t>(~kBusyBit);
    }
    return true;
}

InterfaceSpec FeatureInterface(std::uint16_t vendorId, std::uint16_t productId, const std::u16string& instance,
                               const WireFormat& wire, int collection) {
    InterfaceSpec s;
    s.path = HidPath(vendorId, productId, instance, collection);
    // Derived from the instance string, so two interfaces built with the same instance share a
    // container id.
    s.containerId = u"{" + instance + u"-0000-0000-0000-000000000000}";
    s.caps.usagePage = 0xFF00;
    s.caps.usage = 0x0001;
    if (wire.kind == WireFormat::Kind::Feature) {
        s.caps.featureReportLength = wire.length;
    } else {
        // A File-kind format with length 0 falls back to 64-byte input and output reports;
        // wire::kFami gives 32.
        s.caps.inputReportLength = wire.length ? wire.length : 64;
        s.caps.outputReportLength = wire.length ? wire.length : 64;
    }
    s.attributes.vendorId = vendorId;
    s.attributes.productId = productId;
    s.product = u"Virtual Device";
    s.manufacturer = u"Virtual Maker";
    return s;
}

}  // namespace vdev
