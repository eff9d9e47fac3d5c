// The library's records and events as the command-line tool shows them: a
// row per device or logic record, one JSON object per event, and the words
// and tables made from them. Portable: built from amlib.h's records alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devicelib/amlib.h"

namespace cli {

struct DeviceRow {
    bool logic = false;  // from the logic list
    std::uint32_t uniqueId = 0;
    unsigned txIndex = 0;
    unsigned type = 0;
    std::string name, chipName, product, manufacturer;
    unsigned vendorId = 0, productId = 0;
    unsigned code1 = 0, code2 = 0, code3 = 0, firmwareRev = 0;
    std::vector<int> slots;  // paired-device slots in use (1 to 5)
    std::string path;
};

DeviceRow RowOf(const AM_ITEM_DEF& rec, bool logic);

// The keys of `list --json`: uniqueId, record ("device" or "logic"),
// txIndex, type, name, chipName, product, manufacturer, vendorId, productId,
// code1, code2, code3, firmwareRev, slots, path.
nlohmann::json DeviceJson(const DeviceRow& row);
// One table of the rows, in their order.
std::string DeviceTable(const std::vector<DeviceRow>& rows);

// The short name of an event kind ("device-added", "vendor-report", ...).
const char* EventName(int kind);

// The event as one JSON object: "event" (its kind), "name", and the fields
// of its data (see the README). Decoded during the callback, as the data
// live only for the call. A vendor report carries its "path"; the tool adds
// the "uniqueId" of the device with that path afterwards.
nlohmann::json DecodeEvent(const AM_CALLBACK_EVENT& event);

// The same event in words, one line without its line end.
std::string EventText(const nlohmann::json& event);

// What a scroll step would do, as AM_ExplainScrollStep tells it (its JSON),
// in words: the windows with their class chains and executables, the rule
// that decided and each message that would be posted.
std::string ExplanationText(const nlohmann::json& explanation);

// A firmware progress status (event 5) in words: "started", "finished", ...
std::string FirmwareStatusText(std::uint32_t status);

}  // namespace cli
