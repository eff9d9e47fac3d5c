// A lab scenario: a small JSON list of virtual devices by family, with their
// identity and optional faults, loaded into the virtual bus. Each family's
// twin registers a builder under its family name; the loader parses what all
// devices share and hands the rest to that builder.
//
//   {"devices": [
//     {"family": "<a twin's scenario name>", "vendorId": "0x1a2b", "productId": "0x0001",
//      "code1": 1, "code2": 2, "code3": 3, "firmwareRev": 40,
//      "product": "Receiver", "manufacturer": "Maker",
//      "slots": [{"slot": 1, "model": 7}],
//      "faults": {"busyReads": 3, "failFeatureRead": false}},
//     {"family": "mouse", "product": "Office Mouse"}]}
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// One paired transmitter of a receiver.
struct ScenarioSlot {
    int slot = 0;  // 1 to 5
    std::uint8_t model = 0;
    std::vector<std::uint8_t> bytes;  // further slot bytes the family defines, from byte 3 on
};

struct ScenarioFaults {
    int busyReads = 0;
    bool busyForever = false;
    int busyAfterCommand = 0;
    bool noReply = false;
    bool badReplyChecksum = false;
    bool vanishMidCommand = false;
    bool failFeatureRead = false;
    int failOpens = 0;
    std::uint32_t answerDelayMs = 0;
};

// What every device of a scenario has, whatever its family.
struct ScenarioDevice {
    std::string family;
    int index = 0;  // position in the scenario: makes instance ids unique
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<std::uint8_t> code1, code2, code3, type;
    std::uint8_t firmwareRev = 0;
    std::uint32_t version = 0;
    std::optional<std::u16string> product, manufacturer, serial;
    std::vector<ScenarioSlot> slots;
    ScenarioFaults faults;
    std::string json;  // the device's whole JSON object, for fields only its family knows

    // A distinct instance id and container id for this device.
    std::u16string Instance() const;
    std::u16string ContainerId() const;
};

// An input report that a scenario scripts on one of its devices: raised
// after the library's first enumeration, `afterMs` from its end, in scenario
// order. `bytes` is one whole report, report id first.
//   "reports": [{"afterMs": 200, "bytes": "07 01 00 00 00 00 00 01"}]
// An optional "interface" picks the device's interface by its position among
// those its family adds; by default the first vendor-defined one (usage page
// 0xFF00 and up), else the first.
struct ScriptedReport {
    std::u16string path;  // the interface path as the bus enumerates it
    std::uint32_t afterMs = 0;
    std::vector<std::uint8_t> bytes;
};

// Puts one scenario device on the bus (all its collections). Returns the
// family devices it made, so the loader can apply the scenario's faults to
// them; false when the device's description does not fit the family.
using TwinBuilder =
    std::function<bool(VirtualBus& bus, const ScenarioDevice& device, std::vector<std::shared_ptr<FeatureDevice>>& made)>;

// Registers a family's builder under its name (lower case, as scenarios spell it).
void RegisterTwin(const std::string& family, TwinBuilder builder);
std::vector<std::string> RegisteredFamilies();

// Loads the JSON text into the bus. False, with the reason in *error, when
// the text is not a scenario (devices before the faulty one stay on the bus)
// or a device names a family without a virtual device (that device is left
// out, the others are loaded).
// The devices' scripted reports go to *reports when it is given.
bool LoadScenario(VirtualBus& bus, const std::string& jsonText, std::string* error,
                  std::vector<ScriptedReport>* reports = nullptr);
bool LoadScenarioFile(VirtualBus& bus, const std::string& path, std::string* error,
                      std::vector<ScriptedReport>* reports = nullptr);

// A report's bytes as a scenario writes them: hex text ("07 01 0a", "07010a")
// or a list of numbers. Throws std::invalid_argument for anything else, an
// empty report or one longer than kMaxScriptedReport bytes.
constexpr std::size_t kMaxScriptedReport = 512;
std::vector<std::uint8_t> ReportBytes(const nlohmann::json& value);

// The built-in families: "mouse" (an ordinary mouse, one mouse collection)
// and "loopback" (a vendor collection that echoes every command in the
// framing named by its "wire" field: a name that a twin gives its wire
// format, testing/virtual/twins.h).
void RegisterBuiltInTwins();

}  // namespace vdev
