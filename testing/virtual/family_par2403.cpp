// The PAR receiver (PAR2403 family), as its firmware answers: identity and
// slots in indexed string 199; 65-byte feature reports with an XOR in byte 64;
// commands only between the unlock and the lock request.
#include <algorithm>

#include "platform/platform.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

// Matched against command bytes 1 to 7; byte 0 is skipped.
constexpr std::uint8_t kUnlock[] = {0x92, 0x9D, 0x56, 0x26, 0x64, 0x89, 0x54};  // bytes 1 to 7
constexpr std::uint8_t kLock[] = {0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00};
constexpr std::uint8_t kCommandButtonMask = 0x02;
constexpr std::uint8_t kChannelSend = 0x04;
constexpr std::uint8_t kChannelRead = 0x05;
constexpr std::uint8_t kChannelMark = 0x90;

// Byte 0 is skipped, so the command must be longer than the sequence. A 7-byte sequence needs at
// least 8 command bytes.
bool Starts(std::span<const std::uint8_t> c, std::span<const std::uint8_t> bytes) {
    return c.size() > bytes.size() && std::equal(bytes.begin(), bytes.end(), c.begin() + 1);
}

}  // namespace

Par2403Receiver::Par2403Receiver(Identity id) : FeatureDevice(wire::kPar2403), id_(std::move(id)) {}

std::vector<std::uint8_t> Par2403Receiver::IdentityString() const {
    // Bytes 2 to 17 hold 'A' 'P', the codes, firmware, build, kind, the statuses, version (high
    // byte first), info and spareWord (high byte first).
    std::vector<std::uint8_t> s(240, 0);
    const std::uint8_t head[] = {0, 0, 'A', 'P', id_.code3, id_.code1, id_.firmwareRev, id_.build, id_.kind,
                                 id_.status1, id_.status2,
                                 static_cast<std::uint8_t>(id_.version >> 16), static_cast<std::uint8_t>(id_.version >> 8),
                                 static_cast<std::uint8_t>(id_.version), id_.info,
                                 static_cast<std::uint8_t>(id_.spareWord >> 16),
                                 static_cast<std::uint8_t>(id_.spareWord >> 8), static_cast<std::uint8_t>(id_.spareWord)};
    std::copy(std::begin(head), std::end(head), s.begin());
    // Kind 1, ignoring bit 7, is a single device. Its radio bytes replace bytes 15 to 20, over the
    // spareWord bytes, and its name goes at byte 101 in at most 20 characters, with no slot table.
    if ((id_.kind & 0x7F) == 1) {
        for (int i = 0; i < 6; ++i) s[15 + i] = id_.radio[i];
        twin::PutText(s, 101, id_.singleName, 20);
        return s;
    }
    // Slot 0 is the receiver itself, always in use and connected.
    s[18] = 1;
    // Byte 18 is the in-use mask and byte 19 the connected mask, with bit k for slot k.
    s[19] = 1;
    // Slot records start at byte 20, nine bytes each. Record byte 2 is the model, so slot 0's
    // model is at byte 22.
    s[20 + 2] = id_.model0;
    for (const Transmitter& t : id_.transmitters) {
        // Slots outside 1 to 5 are dropped, so they set no mask bit and no record.
        if (t.slot < 1 || t.slot > 5) continue;
        s[18] |= static_cast<std::uint8_t>(1 << t.slot);
        if (t.connected) s[19] |= static_cast<std::uint8_t>(1 << t.slot);
        // Slot k's record lands at 20 + 9k. For example, slot 2 fills bytes 38 to 46.
        std::copy(t.bytes.begin(), t.bytes.end(), s.begin() + 20 + 9 * t.slot);
    }
    return s;
}

InterfaceSpec Par2403Receiver::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 2, 65);
    s.indexedStrings[199] = IdentityString();
    return s;
}

bool Par2403Receiver::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    // Byte 1 is echoed with bit 7 cleared.
    reply[1] = c[1] & 0x7F;  // bit 7 of the status would say busy
    // The unlock and lock requests are tested first, so they work whether the receiver is locked
    // or not.
    if (Starts(c, kUnlock)) {
        unlocked_ = true;
    } else if (Starts(c, kLock)) {
        unlocked_ = false;
    } else if (unlocked_ && c[1] == kCommandButtonMask) {
        // Logs a 16-bit value from bytes 4 and 5 (low byte first), byte 6, and byte 3 if byte 2 is
        // nonzero, otherwise -1.
        masks.Add({static_cast<std::uint32_t>(c[4] | (c[5] << 8)), c[6], c[2] ? c[3] : -1});
    } else if (unlocked_ && c[1] == kChannelSend && c[2] >= 1 && c[2] <= 5 && c[4] == kChannelMark && c[3] >= 2 &&
               c[3] <= 32) {
        // 00 04 slot (n + 2) 90 and n bytes for the transmitter, which answers with them.
        // The pending answer is cleared; a transmitter that answers fills it.
        std::lock_guard<std::mutex> lock(relay_);
        // Byte 3 holds n + 2 and is limited to 2 to 32, so n is 0 to 30. For example, byte 3 = 6
        // relays bytes 5 to 8.
        const std::size_t n = c[3] - 2u;
        relayed_.emplace_back(c[2], std::vector<std::uint8_t>(c.begin() + 5, c.begin() + 5 + n));
        answers_[c[2]].fill(0);
        std::array<std::uint8_t, 32> answer{};
        std::copy(c.begin() + 5, c.begin() + 5 + n, answer.begin());
        // The answer starts as the echoed request and is stored only when TxAnswer returns true.
        // If it returns false, the cleared answer stays.
        if (TxAnswer(c[2], std::span<const std::uint8_t>(c.data() + 5, n), answer)) answers_[c[2]] = answer;
    } else if (unlocked_ && AnswerMemory(c, reply)) {
    } else if (c[1] == kChannelRead && c[2] <= 5) {
        // A transmitter still erasing has not answered yet.
        std::lock_guard<std::mutex> lock(relay_);
        // Reading a channel needs no unlock and accepts slot 0. Until answerAt is reached, the
        // reply carries only byte 1.
        if (plat::NowMs() >= memory_[c[2]].answerAt)
            std::copy(answers_[c[2]].begin(), answers_[c[2]].end(), reply.begin() + 2);
    }
    // Every command counts as answered, including those the receiver ignores.
    return true;
}

std::vector<std::pair<int, std::vector<std::uint8_t>>> Par2403Receiver::Relayed() const {
    // Returns a copy taken under the lock, so the caller never shares relayed_.
    std::lock_guard<std::mutex> lock(relay_);
    return relayed_;
}

namespace par2403 {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    Par2403Receiver::Identity id;
    id.code1 = d.code1.value_or(0);
    id.code3 = d.code3.value_or(0);
    // Slot 0's model is the scenario's code3, the same value as id.code3.
    id.model0 = d.code3.value_or(0);
    id.firmwareRev = d.firmwareRev;
    id.kind = static_cast<std::uint8_t>(twin::Field(d, "kind", 0));
    // A zero version keeps the default 0x010203.
    if (d.version) id.version = d.version;
    for (const ScenarioSlot& s : d.slots) {
        Par2403Receiver::Transmitter t;
        t.slot = s.slot;
        t.bytes[2] = s.model;
        // Each scenario slot's model goes to record byte 2, and up to six of its bytes fill record
        // bytes 3 to 8. Transmitters start out connected.
        for (std::size_t i = 0; i < s.bytes.size() && 3 + i < t.bytes.size(); ++i) t.bytes[3 + i] = s.bytes[i];
        id.transmitters.push_back(t);
    }
    id.singleName = twin::TextField(d, "name", "PAR single");
    auto dev = std::make_shared<Par2403Receiver>(id);
    // Vendor 0x1a2b and product 0x2400 apply unless the scenario sets its own.
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x2400), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    // The typical receiver has kind 0 and no transmitters, so only slot 0 is marked in use.
    return twin::PutOn<Par2403Receiver>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"par2403"};
constexpr NamedWire kWires[] = {{"par2403", &wire::kPar2403}};
// The example's receiver has two transmitters paired, each a logic record.
constexpr ExampleDevice kExample[] = {{"par2403", {14, u"PAR_RX"}, 2}};

}  // namespace

const Twin kTwin{"par2403", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace par2403

}  // namespace vdev
