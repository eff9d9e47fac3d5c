// What the firmware upgrades share: the progress record and event 5, flag
// bit 0 of the records an upgrade owns, the dialogs, message formatting, and
// the percent events of the transfer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "devicelib/amlib.h"

namespace amlib::firmware {

// Firmware operation results. kUpgradeRunning: another upgrade of the same
// records still runs (their flag bit 0 is set); nothing was done.
enum : int { kTransferFailed = 0, kFinished = 1, kDeclined = 2, kUpgradeRunning = 3, kRefused = 5 };
// Progress status bits.
enum : std::uint32_t {
    kStatusFinished = 1,
    kStatusFailed = 2,
    kStatusRefused = 4,
    kStatusSameVersion = 0x10,
    kStatusStarted = 0x20,
};

// Flag bit 0 of a device record and of its logic records: an upgrade owns
// them, the refresh leaves them alone. Taken only where no other upgrade
// holds it (checked and set under the device list lock, so two upgrades of
// one device never run side by side); held from construction to Release (or
// destruction), so every ending clears it.
//
// The export claims the records before it starts the upgrade thread; the
// family operation on that thread claims them again, which then only reads
// the record: the outer claim clears the flag once the operation returned.
class UpgradeClaim {
public:
    // `device`: the device record with the unique id; `withLogic`: the logic
    // record with it (a transmitter has only that one).
    UpgradeClaim(std::uint32_t uniqueId, bool device, bool withLogic);
    ~UpgradeClaim() { Release(); }
    UpgradeClaim(const UpgradeClaim&) = delete;
    UpgradeClaim& operator=(const UpgradeClaim&) = delete;
    // The record (device record first) as it was when claimed; false when none.
    bool Found() const { return found_; }
    // Another upgrade holds the records: nothing was claimed.
    bool Busy() const { return busy_; }
    const AM_ITEM_DEF& Record() const { return record_; }
    void Release();

    // While it lives, the first claim of the same unique id on this thread
    // is the outer claim's.
    class Nest {
    public:
        explicit Nest(const UpgradeClaim& outer);
        ~Nest();
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        const UpgradeClaim* previous_;
    };

private:
    std::uint32_t id_;
    bool device_, logic_;
    bool found_ = false;
    bool busy_ = false;
    bool held_ = false;
    AM_ITEM_DEF record_{};
};

class Progress {
public:
    explicit Progress(std::uint32_t uniqueId) { rec_.uniqueId = uniqueId; }
    void Add(std::uint32_t status) { rec_.status |= status; }
    void Percent(float p) { rec_.percent = p; }
    void Elapsed(std::uint64_t ms) { rec_.elapsedMs = static_cast<std::uint32_t>(ms); }
    // Event 5 with a copy of the record, on the calling thread.
    void Raise() const;
    // The last status of an upgrade that ends here: added and raised; hands
    // back the operation's result.
    int Final(std::uint32_t status, int result) {
        Add(status);
        Raise();
        return result;
    }
    const AM_FIRMWARE_PROGRESS& Record() const { return rec_; }

private:
    AM_FIRMWARE_PROGRESS rec_{};
};

// Counts first-pass writes across every upgrade of the process: event 5 goes
// out on every tenth.
bool TenthWrite();

// printf-like for the dialog texts: %d, %04X (any width, zero flag) and %s
// (text) take the next argument in turn.
using FormatArg = std::variant<long long, std::u16string>;
std::u16string FormatText(const char16_t* format, std::initializer_list<FormatArg> args);

// A refusal: shown when the caller asked for messages.
void ShowIf(bool showMessages, const std::u16string& text);
// The confirmation; true when the upgrade may go on (no-confirm, or Yes).
bool Confirmed(bool noConfirm, const std::u16string& text);

// Copies of the caller's arguments for the upgrade thread. 0 without a
// firmware operation, kUpgradeRunning while an upgrade of the device runs,
// else 1.
int StartUpgradeThread(unsigned int uniqueId, std::vector<std::uint8_t> image, int noConfirm, int showMessages);
int StartUpgradeThread(unsigned int uniqueId, std::u16string path, int noConfirm, int showMessages);

// The caller's image as the firmware-data operations take it: empty for a
// null pointer or a size below 1.
inline std::span<const std::uint8_t> ImageSpan(const unsigned char* image, int size) {
    return {image, image && size > 0 ? static_cast<std::size_t>(size) : 0};
}

// The image of a file for the firmware-file operations: both readers.
std::vector<std::uint8_t> LoadImage(const am_wchar* path);

}  // namespace amlib::firmware
