// Virtual devices of the vendor's chip families, each written from its wire
// protocol: the identity it reports, the commands it takes, its EEPROM and
// slots. Each keeps the log and fault knobs of FeatureDevice and never calls
// library code. One family per file (family_<name>.cpp); a scenario names a
// family by the string in its Register function.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// Registers every family's scenario builder ("am", "ait", "mosart",
// "gaming_arm", "gaming_g4", "par2801", "par2403", "bt", "muchip", "nordic",
// "keyboard") and the built-in ones.
void RegisterFamilyTwins();

// The button masks a device took, in order: (mask, b, model code).
struct MaskCommand {
    std::uint32_t mask = 0;
    int b = 0;
    int model = 0;
    bool operator==(const MaskCommand&) const = default;
};

// Collects the masks a device took; tests read it while the library talks.
class MaskLog {
public:
    void Add(MaskCommand m);
    std::vector<MaskCommand> Masks() const;

private:
    mutable std::mutex m_;
    std::vector<MaskCommand> masks_;
};

// The vendor "AM" feature device: feature report 0 of 33 bytes carries
// 0C 12 03 05 'A' 'M', firmware, code3, code1 and from byte 17 its name.
class AmDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 1, code3 = 0, code1 = 0;
        std::string name = "AM device";
    };
    explicit AmDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    std::vector<std::uint8_t> identity_;
};

// The AIT receiver: "AJ" to identify, "IR" to the report-mode request when
// its firmware has it; the button mask only after the unlock request.
class AitReceiver final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 30, model = 0, info = 0;
        std::uint8_t versionHigh = 0, versionMid = 0;  // the low byte is the reply's last byte
        bool answersIr = true;
        std::uint8_t reportMode = 3, irModel = 0;
        std::optional<std::uint8_t> string199;  // first byte of indexed string 199, when it has one
    };
    explicit AitReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

    // The commands it carried out (each right after an unlock), bytes 1 to 7.
    std::vector<std::vector<std::uint8_t>> Taken() const;
    // Its EEPROM, changed by the write command while the EEPROM is open.
    std::array<std::uint8_t, 256> Eeprom() const;
    void SetEeprom(std::uint8_t address, std::uint8_t value);
    // What identify and report mode answer from now on.
    void SetIdentity(Identity id);

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;
    // An EEPROM read's reply carries seven data bytes in bytes 2 to 8, where
    // other replies carry the checksum.
    bool SealsReplyTo(std::span<const std::uint8_t> command) const override;

private:
    bool Carry(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply);

    mutable std::mutex state_;  // what the test reads and sets while the library talks to it
    Identity id_;
    bool unlocked_ = false;
    bool eepromOpen_ = false;
    std::array<std::uint8_t, 256> eeprom_{};
    std::vector<std::vector<std::uint8_t>> taken_;
};

// The Mosart receiver: feature report 1 answers the request set before it;
// "MO8" in bytes 2 to 4 for the Win8 receiver, indexed string 148 for the
// classic one.
class MosartReceiver final : public FeatureDevice {
public:
    struct Identity {
        bool win8 = false;
        std::uint8_t firmwareRev = 5;
        std::optional<std::array<std::uint8_t, 4>> string148;  // '2' '3' 0 firmware for a classic receiver
    };
    explicit MosartReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
};

// A gaming mouse's EEPROM, shared by the two gaming families' twins.
class GamingEeprom {
public:
    explicit GamingEeprom(std::size_t bytes) : mem_(bytes, 0) {}
    void Put(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Get(std::uint32_t address, std::size_t n) const;
    std::size_t Size() const { return mem_.size(); }
    std::vector<std::uint8_t> Snapshot() const {
        std::lock_guard<std::mutex> lock(m_);
        return mem_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::uint8_t> mem_;
};

// The gaming ARM receiver or mouse: identity in indexed string 199 ("AG"),
// EEPROM reads and writes by command (line byte below 11: the 8-bit line's
// commands).
class GamingArmDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t line = 20, firmwareRev = 1, detail = 0, code3 = 0, code1 = 0, code2 = 0;
        std::uint8_t byte21 = 0, rateByte = 0x82;
    };
    explicit GamingArmDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    GamingEeprom eeprom{16384};
    // Fault knob: after this many more EEPROM write chunks (0: never) the
    // mouse leaves the bus, as when it is unplugged in the middle of a save.
    std::atomic<int> vanishAfterWrites{0};
    // The values the mouse runs with now (00 0B sets one button, 00 0A reads it).
    std::array<std::uint8_t, 4> LiveButton(std::uint8_t button) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
    std::array<std::array<std::uint8_t, 4>, 32> live_{};
};

// The gaming G4 mouse: identity in indexed string 199 ("ARG") and, from
// firmware 28, codes in 198; EEPROM staged six bytes at a time and committed.
class GamingG4Mouse final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 30, detail = 0, code3 = 0, code1 = 0, code2 = 0;
        std::uint8_t stage = 1;
    };
    explicit GamingG4Mouse(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    GamingEeprom eeprom{65536};
    // Fault knob: after this many more commits (0: never) the mouse leaves the bus.
    std::atomic<int> vanishAfterWrites{0};

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
    std::array<std::uint8_t, 32> staged_{};
};

// The PAR2801 device: "AB" to identify with its codes, kind bits, rate and
// radio address; newer firmware tells its PC index, maker text and name.
class Par2801Device final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t code1 = 0, firmwareRev = 70, code3 = 0, detail = 0, kind = 0;  // kind: reply byte 7
        std::uint8_t rate = 50, rateCode = 1, byte17 = 0, status1 = 0, status2 = 0, build = 0;
        std::array<std::uint8_t, 6> radio = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // reply bytes 11 to 16
        bool extendedInfo = true;
        std::uint8_t pcIndex = 2;
        std::string maker = "PAR maker";
        std::string ownName = "Own name";  // for models from 40 on
    };
    explicit Par2801Device(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

    // EEPROM (types 12 and 13) and the firmware update (family_par2801_memory.cpp).
    std::vector<std::uint8_t> Eeprom() const;
    void SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes);
    // The image as committed page by page, and whether the close's size and
    // sum matched it.
    std::vector<std::uint8_t> Image() const;
    bool ImageVerified() const;
    // The next N page writes are lost on the way (the page is then incomplete).
    std::atomic<int> dropPageWrites{0};

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    bool AnswerMemory(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply);
    Identity id_;
    mutable std::mutex memory_;
    std::vector<std::uint8_t> eeprom_ = std::vector<std::uint8_t>(16384, 0xFF);
    std::array<std::uint8_t, 128> staged_{};
    int updateStep_ = 0;  // 1 update mode asked, 2 unlocked, 3 erased: takes pages
    std::size_t page_ = 0;
    std::array<std::uint8_t, 1792> pageBytes_{};
    std::array<bool, 112> pageHas_{};
    int pageLast_ = -1;
    std::vector<std::uint8_t> image_;
    bool verified_ = false;
};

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

// The vendor "BT" device: output report 7 asks, input report 7 answers with
// 12 'B' 'T', codes, rate and radio address; output report 07 01 0C 12 03 05
// sets the button mask.
class BtDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 9, code3 = 0, detail = 0;
        std::uint16_t rate = 1000;  // the device counts 255 per high step
        std::array<std::uint8_t, 8> address = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    };
    explicit BtDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    bool GetInputReport(std::uint8_t* buf, std::size_t len) override;
    MaskLog masks;

protected:
    bool Answer(std::span<const std::uint8_t>, std::vector<std::uint8_t>&) override { return false; }
    bool AnswerOutput(std::span<const std::uint8_t> report) override;

private:
    Identity id_;
    std::mutex m_;
    std::vector<std::uint8_t> input_;
};

// The Muchip or Nordic receiver: file-style writes of 8 bytes, replies read
// back; the version reply tells the two apart.
class MuchipReceiver final : public FeatureDevice {
public:
    struct Identity {
        bool nordic = false;
        std::uint8_t info = 7, firmwareRev = 3;
        std::uint32_t version = 0x0102;  // Nordic: three bytes
        bool helloAsText = false;        // answers '1' instead of 1
    };
    explicit MuchipReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
};

// The keyboard known by its fixed serial number (it answers no command).
InterfaceSpec FixedSerialKeyboard(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance,
                                  std::u16string serial = u"TZR-PL846NV");

}  // namespace vdev
