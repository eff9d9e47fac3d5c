// The PAR receiver (PAR2403 family) and its transmitters: its virtual twin,
// written from its wire protocol and defined in family_par2403*.cpp with the
// family's twin entry vdev::par2403::kTwin (testing/virtual/twins.h). It never
// calls library code.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How the family's devices check the reports they take.
namespace wire {
inline constexpr WireFormat kPar2403{WireFormat::Kind::Feature, 0, 65, WireFormat::Check::XorLast};
}  // namespace wire

// The PAR receiver: identity and slots in indexed string 199 ("AP"); takes
// the button mask between the unlock and the lock request.
class Par2403Receiver final : public FeatureDevice {
public:
    struct Transmitter {
        int slot = 1;  // 1 to 5
        bool connected = true;
        std::array<std::uint8_t, 9> bytes = {};  // the slot's nine identity bytes; [2] is its model code
    };
    struct Identity {
        std::uint8_t code3 = 0, code1 = 0, firmwareRev = 12, build = 3, kind = 0;  // kind 1: single device
        std::uint8_t status1 = 0, status2 = 0, info = 0;
        std::uint32_t version = 0x010203, spareWord = 0x040506;
        std::uint8_t model0 = 0;  // slot 0's model code
        std::vector<Transmitter> transmitters;
        std::array<std::uint8_t, 6> radio = {};  // type 16: string bytes 15 to 20
        std::string singleName = "PAR single";   // type 16: string bytes 101 to 120
    };
    explicit Par2403Receiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    std::vector<std::uint8_t> IdentityString() const;
    MaskLog masks;

    // What each transmitter was handed through the receiver (slot, request
    // bytes), in order. A transmitter answers with the request echoed.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> Relayed() const;

    // The receiver's own EEPROM and firmware update, and each transmitter's
    // EEPROM and firmware update (family_par2403_memory.cpp).
    std::vector<std::uint8_t> Eeprom() const;
    std::vector<std::uint8_t> Image() const;  // as written, up to the closed size
    bool ImageVerified() const;
    bool Restarted() const;
    std::vector<std::uint8_t> TxEeprom(int slot) const;
    void SetTxEeprom(int slot, std::size_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> TxImage(int slot) const;
    bool TxImageVerified(int slot) const;
    // A transmitter that stops answering: the receiver relays, nothing comes back.
    void SetTxSilent(int slot, bool silent);
    // How long the receiver erases its image area after the start of an
    // update (status reads answer busy meanwhile), and how long a
    // transmitter erases after its update-mode request before its answer
    // comes back. On the clock of the thread that talks to the receiver
    // (FeatureDevice::BusyFor).
    std::atomic<std::uint32_t> eraseMs{0};
    void SetTxEraseMs(int slot, std::uint32_t ms);

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    struct Memory {
        std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(16384, 0xFF);
        std::array<std::uint8_t, 128> staged{};
        bool updating = false;
        std::vector<std::uint8_t> image;
        std::size_t closedSize = 0;
        bool verified = false;
        bool silent = false;
        std::uint32_t eraseMs = 0;   // a transmitter's, after its update-mode request
        std::uint64_t answerAt = 0;  // its answer is pending until then
    };
    bool AnswerMemory(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply);
    // A transmitter's answer to what the receiver relayed; false: none.
    bool TxAnswer(int slot, std::span<const std::uint8_t> request, std::array<std::uint8_t, 32>& answer);

    Identity id_;
    bool unlocked_ = false;
    mutable std::mutex relay_;  // guards the relay log, the answers and the memories
    std::vector<std::pair<int, std::vector<std::uint8_t>>> relayed_;
    std::array<std::array<std::uint8_t, 32>, 6> answers_{};
    std::array<Memory, 6> memory_{};  // 0: the receiver, 1 to 5: the transmitters
    bool restarted_ = false;
};

}  // namespace vdev
