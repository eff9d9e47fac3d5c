// What each command of the command-line tool does with the library, apart
// from the console: find the device, call the exports, wait for the events,
// turn the results into words. A window could call the same layer.
//
// One client per process: the library is one object per process, and its
// event callback is a plain function. The thread that calls Start owns the
// library's low-level hooks; every wait here pumps its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_records.h"
#include "cli/cli_text.h"
#include "devicelib/amlib.h"

namespace cli {

// How an operation ended: 0 done, 1 the device or the library refused or
// failed, 2 the request itself was wrong (an unknown id). `message` says it
// in words (the reason when not done).
struct Outcome {
    int code = 0;
    std::string message;
    static Outcome Done(std::string m = {}) { return {0, std::move(m)}; }
    static Outcome Failed(std::string m) { return {1, std::move(m)}; }
    static Outcome Usage(std::string m) { return {2, std::move(m)}; }
};

// Progress of a long operation: percent 0 to 100 and the time since it began.
using ProgressFn = std::function<void(double percent, std::uint32_t elapsedMs)>;

class Client {
public:
    Client() = default;
    ~Client() { Stop(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Starts the library and waits for its first enumeration.
    Outcome Start(unsigned timeoutMs);
    // Ends the library (once).
    void Stop();

    // Asks every wait to end now (safe from any thread, e.g. a console's
    // Ctrl+C handler).
    static void Interrupt();
    static bool Interrupted();
    // True while an operation that must not be cut short (a firmware
    // upgrade) runs: it goes on whatever Interrupt says.
    static bool InterruptsHeld();

    // Every device record, then every logic record.
    std::vector<DeviceRow> List() const;
    // The record with this unique id, device list first; nullopt when neither
    // list has it.
    std::optional<AM_ITEM_DEF> Find(std::uint32_t uniqueId) const;

    // The unique id of the record a selector names (see cli_text.h); a usage
    // error when no record, or more than one device, fits.
    Outcome Resolve(const Selector& selector, std::uint32_t& uniqueId) const;

    // Events in arrival order, decoded; a vendor report gains the uniqueId of
    // the listed device with its path (compared without regard to case, as
    // Windows compares paths). nullopt after timeoutMs or an interrupt.
    std::optional<nlohmann::json> NextEvent(unsigned timeoutMs);
    void EnableRawInput(bool on);

    Outcome ReadEeprom(std::uint32_t uid, std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& out);
    // Writes, then reads the same range back and compares.
    Outcome WriteEeprom(std::uint32_t uid, std::uint32_t address, const std::vector<std::uint8_t>& bytes);

    // Runs the upgrade from the image file; progress from event 5. The
    // device's own confirmation questions are answered yes (the caller asked
    // the user before) and its message boxes stay hidden: refusals come back
    // as the outcome.
    Outcome Firmware(std::uint32_t uid, const std::u16string& path, const ProgressFn& progress);

    Outcome Pair(std::uint32_t uid, unsigned seconds);
    Outcome ReportInterval(std::uint32_t uid, double ms);
    Outcome PcIndex(std::uint32_t uid, unsigned index);
    Outcome Led(std::uint32_t uid, unsigned a, unsigned b);
    Outcome RfTest(std::uint32_t uid, int type, unsigned channel);
    Outcome RemoveTx(std::uint32_t uid);

    // Gaming mice (types 3 to 5).
    Outcome DpiLevels(std::uint32_t uid, std::vector<AM_GAMING_DPI_INFO>& out);
    Outcome SaveDpi(std::uint32_t uid, int level, unsigned first, unsigned second);
    Outcome Buttons(std::uint32_t uid, int profile, std::vector<AM_GAMING_BUTTON_INFO>& out);
    struct Macro {
        int index = 0;
        int mode = 0;
        std::string name;
        std::uint32_t address = 0, dataAddress = 0, totalLength = 0;
        std::vector<std::uint8_t> data;
    };
    Outcome Macros(std::uint32_t uid, std::vector<Macro>& out);
    // index 255: the first free slot. Runs on the library's thread, with
    // progress from event 9 (a save that makes room moves other macros).
    Outcome SaveMacro(std::uint32_t uid, int index, const std::string& name, int mode,
                      const std::vector<std::uint8_t>& data, const ProgressFn& progress);
    Outcome DeleteMacro(std::uint32_t uid, int index);

    // The user's scroll rules: checks a rules text whole and, when it is
    // taken, keeps it in force for this process (the tray program reads its
    // own file). Needs no started library.
    static Outcome CheckRules(const std::string& text);
    // What a step (1 right, -1 left) would do now in the window the user works
    // in, without posting it: the library's explanation as JSON.
    static Outcome ExplainStep(int direction, nlohmann::json& out);

    // Words for a device: "PAR_RX (id 70)".
    std::string Describe(std::uint32_t uid) const;

private:
    // Waits for an event that `done` accepts, handing every event of the
    // kind to `seen` first; false on timeout or interrupt.
    bool AwaitEvent(int kind, unsigned timeoutMs, const std::function<bool(const nlohmann::json&)>& done);
    Outcome Known(std::uint32_t uid, AM_ITEM_DEF* out = nullptr) const;
    Outcome Gaming(std::uint32_t uid, AM_ITEM_DEF* out = nullptr) const;

    bool started_ = false;
};

// Words for a device operation's result (1 done, 0 no answer, 256 lacks the
// operation, 5 out of range, 32 no room for a macro).
std::string ResultText(int result);

}  // namespace cli
