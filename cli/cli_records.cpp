/*
 * Turns device records and callback events from the AM_ API into JSON objects, and those objects
 * into plain text lines and tables for the command line. RowOf copies an AM_ITEM_DEF into a
 * DeviceRow, which DeviceJson and DeviceTable then render. DecodeEvent reads an event's data
 * pointer as the struct its type names and builds a JSON object. EventText formats that object as
 * one line, so it relies on the keys DecodeEvent writes. ExplanationText renders a JSON
 * explanation (direction, windows, rules and messages to post) as a two-column table without
 * headings.
 */
#include "cli/cli_records.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "cli/cli_text.h"

namespace cli {
namespace {

using nlohmann::json;

// Converts a fixed-size wide-character field to UTF-8, passing the array's element count N as the
// most characters Utf8 may read, so the conversion stays inside the field.
template <std::size_t N>
std::string Field(const am_wchar (&text)[N]) {
    return Utf8(reinterpret_cast<const char16_t*>(text), N);
}

std::string Text(const am_wchar* text) {
    // A null pointer gives an empty string; otherwise the string has no known length, so 4096
    // characters is the read limit.
    if (!text) return {};
    return Utf8(reinterpret_cast<const char16_t*>(text), 4096);
}

std::string Hex4(unsigned v) {
    char b[12];
    // Only the low 16 bits are printed, zero-padded to four lowercase digits: 0x1A gives "001a"
    // and 0x12345 gives "2345".
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
}

std::string Slots(const std::vector<int>& slots) {
    std::string out;
    for (int s : slots) {
        if (!out.empty()) out += ',';
        out += std::to_string(s);
    }
    // Joins slot numbers with commas, so {1,3} gives "1,3". An empty list shows as "-" so the
    // table cell is never blank.
    return out.empty() ? "-" : out;
}

// Event 8's record: the path pointer, key byte, second key byte, two spare
// bytes, payload length, report id, then the payload.
json VendorReport(const AM_CALLBACK_EVENT& e) {
    const auto* rec = static_cast<const std::uint8_t*>(e.data);
    // The byte fields start right after the pointer. With 8-byte pointers the key byte is rec[8],
    // the length rec[12], the report id rec[13], and the payload starts at rec[14].
    const std::size_t head = sizeof(const char16_t*);
    const char16_t* path = nullptr;
    // The pointer is copied out with memcpy because the byte record gives no alignment for it.
    std::memcpy(&path, rec, sizeof path);
    const std::uint8_t length = rec[head + 4];
    // The report id is placed first, so the hex dump shows the id followed by the payload. The
    // length is a single byte, so the payload is at most 255 bytes.
    std::vector<std::uint8_t> bytes{rec[head + 5]};
    bytes.insert(bytes.end(), rec + head + 6, rec + head + 6 + length);
    json j;
    j["reportId"] = rec[head + 5];
    j["bytes"] = HexBytes(bytes);
    j["keyByte"] = rec[head];
    j["flags"] = e.param2;
    j["path"] = path ? Utf8(path, 1024) : "";
    return j;
}

// Event 14's RAWINPUT block: its header's type and size, then the block.
json RawBlock(const AM_CALLBACK_EVENT& e) {
    const auto* block = static_cast<const std::uint8_t*>(e.data);
    std::uint32_t type = 0, size = 0;
    // The first two 4-byte fields of a RAWINPUT header are dwType and dwSize. Types 0 and 1 are
    // mouse and keyboard; every other value is reported as hid.
    std::memcpy(&type, block, 4);
    std::memcpy(&size, block + 4, 4);
    json j;
    j["rawType"] = type == 0 ? "mouse" : type == 1 ? "keyboard" : "hid";
    // dwSize counts the whole block, header included; the dump is cut at 1000 bytes to keep the
    // line bounded.
    j["bytes"] = HexBytes(std::span<const std::uint8_t>(block, size < 1000 ? size : 1000));
    return j;
}

// Event records carry only the identifying fields. DeviceJson writes the full set for listings.
void PutDevice(json& j, const AM_ITEM_DEF& rec) {
    j["uniqueId"] = rec.uniqueId;
    j["txIndex"] = rec.txIndex;
    j["type"] = rec.type;
    j["deviceName"] = Field(rec.name);
}

}  // namespace

// The record itself does not say whether it is a logic record, so the caller passes that flag in
// and the row keeps it.
DeviceRow RowOf(const AM_ITEM_DEF& rec, bool logic) {
    DeviceRow r;
    r.logic = logic;
    r.uniqueId = rec.uniqueId;
    r.txIndex = rec.txIndex;
    r.type = rec.type;
    r.name = Field(rec.name);
    r.chipName = Field(rec.chipName);
    r.product = Field(rec.productString);
    r.manufacturer = Field(rec.manufacturerString);
    r.vendorId = rec.vendorId;
    r.productId = rec.productId;
    r.code1 = rec.code1;
    r.code2 = rec.code2;
    r.code3 = rec.code3;
    r.firmwareRev = rec.firmwareRev;
    // Slot 0 is the device itself; byte 0 of a slot says it is in use.
    for (int s = 1; s < 6; ++s)
        if (rec.slots[s].bytes[0] != 0) r.slots.push_back(s);
    r.path = Field(rec.path);
    return r;
}

json DeviceJson(const DeviceRow& r) {
    // The logic flag becomes the "record" value, "logic" or "device", which is the same word
    // DeviceTable shows.
    return json{{"uniqueId", r.uniqueId},   {"record", r.logic ? "logic" : "device"},
                {"txIndex", r.txIndex},     {"type", r.type},
                {"name", r.name},           {"chipName", r.chipName},
                {"product", r.product},     {"manufacturer", r.manufacturer},
                {"vendorId", r.vendorId},   {"productId", r.productId},
                {"code1", r.code1},         {"code2", r.code2},
                {"code3", r.code3},         {"firmwareRev", r.firmwareRev},
                {"slots", r.slots},         {"path", r.path}};
}

std::string DeviceTable(const std::vector<DeviceRow>& rows) {
    using A = Table::Align;
    // Twelve columns; the cells added below must stay in this order. CODES joins the three codes,
    // for example "3/0/7".
    Table t({{"ID", A::Right}, {"RECORD"}, {"TX", A::Right}, {"TYPE", A::Right}, {"NAME"}, {"VID"}, {"PID"},
             {"CODES"}, {"FW", A::Right}, {"SLOTS"}, {"PRODUCT"}, {"PATH"}});
    for (const DeviceRow& r : rows) {
        t.Add({std::to_string(r.uniqueId), r.logic ? "logic" : "device", std::to_string(r.txIndex),
               std::to_string(r.type), r.name, Hex4(r.vendorId), Hex4(r.productId),
               std::to_string(r.code1) + "/" + std::to_string(r.code2) + "/" + std::to_string(r.code3),
               std::to_string(r.firmwareRev), Slots(r.slots), r.product, r.path});
    }
    return t.Render();
}

// Any type not listed, including future ones, maps to "unknown".
const char* EventName(int kind) {
    switch (kind) {
    case AM_EVENT_DEVICE_ADDED: return "device-added";
    case AM_EVENT_LOGIC_ADDED: return "logic-added";
    case AM_EVENT_DEVICE_REMOVED: return "device-removed";
    case AM_EVENT_LOGIC_REMOVED: return "logic-removed";
    case AM_EVENT_ENUMERATED: return "enumerated";
    case AM_EVENT_FIRMWARE: return "firmware";
    case AM_EVENT_DEVICE_CHANGED: return "device-changed";
    case AM_EVENT_LOGIC_CHANGED: return "logic-changed";
    case AM_EVENT_VENDOR_REPORT: return "vendor-report";
    case AM_EVENT_MACRO_PROGRESS: return "macro-progress";
    case AM_EVENT_FOREGROUND: return "foreground";
    case AM_EVENT_MOUSE_HOOK: return "mouse-hook";
    case AM_EVENT_TRIGGER: return "trigger";
    case AM_EVENT_KEY: return "key";
    case AM_EVENT_RAW_INPUT: return "raw-input";
    case AM_EVENT_ACTIVE_DEVICE: return "active-device";
    default: return "unknown";
    }
}

std::string FirmwareStatusText(std::uint32_t status) {
    std::string out;
    // Bits are checked in priority order: refused, then failed, finished, in progress. Bit 0x10 is
    // appended to any of these. For example, 0x11 gives "finished (same version)", 0x30 gives "in
    // progress (same version)" and 0 gives "pending".
    if (status & 4) out = "refused";
    else if (status & 2) out = "failed";
    else if (status & 1) out = "finished";
    else if (status & 0x20) out = "in progress";
    else out = "pending";
    if (status & 0x10) out += " (same version)";
    return out;
}

json DecodeEvent(const AM_CALLBACK_EVENT& e) {
    json j;
    j["event"] = e.type;
    j["name"] = EventName(e.type);
    // With null data only the event number and name are output. The active-device event carries
    // its id in the pointer value itself, so null there means id 0 and is still decoded.
    if (!e.data && e.type != AM_EVENT_ACTIVE_DEVICE) return j;
    switch (e.type) {
    case AM_EVENT_DEVICE_ADDED:
    case AM_EVENT_LOGIC_ADDED:
    case AM_EVENT_DEVICE_REMOVED:
    case AM_EVENT_LOGIC_REMOVED:
    case AM_EVENT_DEVICE_CHANGED:
    // Each case reads e.data as the struct its event type names, so the type must match what the
    // sender passed.
    case AM_EVENT_LOGIC_CHANGED: PutDevice(j, *static_cast<const AM_ITEM_DEF*>(e.data)); break;
    case AM_EVENT_ENUMERATED: j["count"] = *static_cast<const std::int32_t*>(e.data); break;
    case AM_EVENT_FIRMWARE: {
        const auto& p = *static_cast<const AM_FIRMWARE_PROGRESS*>(e.data);
        j["uniqueId"] = p.uniqueId;
        j["status"] = p.status;
        j["state"] = FirmwareStatusText(p.status);
        j["percent"] = p.percent;
        j["elapsedMs"] = p.elapsedMs;
        break;
    }
    case AM_EVENT_VENDOR_REPORT: j.update(VendorReport(e)); break;
    case AM_EVENT_MACRO_PROGRESS: {
        const auto& p = *static_cast<const AM_GAMING_PROGRESS_DEF*>(e.data);
        // The device pointer may be null; uniqueId is then left out, and EventText prints "?".
        if (p.device) j["uniqueId"] = p.device->uniqueId;
        // The status comes from param2, not from the progress struct.
        j["status"] = e.param2;
        j["percent"] = p.percent;
        break;
    }
    case AM_EVENT_FOREGROUND: {
        const auto& f = *static_cast<const AM_FOREGROUND_DEF*>(e.data);
        j["className"] = Text(f.className);
        j["imagePath"] = Text(f.imagePath);
        break;
    }
    case AM_EVENT_MOUSE_HOOK: {
        const auto& m = *static_cast<const AM_MOUSE_HOOK_DEF*>(e.data);
        j["action"] = m.action;
        j["wheelDelta"] = m.wheelDelta;
        j["hwheelDelta"] = m.hwheelDelta;
        break;
    }
    case AM_EVENT_TRIGGER: {
        const auto& t = *static_cast<const AM_TRIGGER_EVENT_DEF*>(e.data);
        j["triggerId"] = t.triggerId;
        j["pressed"] = t.pressed;
        break;
    }
    case AM_EVENT_KEY: {
        std::int32_t k[4];
        // Key data is four 32-bit integers; memcpy reads them without assuming alignment. Only the
        // low byte of the first one holds the modifiers.
        std::memcpy(k, e.data, sizeof k);
        j["modifiers"] = k[0] & 0xFF;
        j["virtualKey"] = k[1];
        j["scanCode"] = k[2];
        j["down"] = k[3];
        break;
    }
    case AM_EVENT_RAW_INPUT: j.update(RawBlock(e)); break;
    // The pointer value is the id, truncated to 32 bits.
    case AM_EVENT_ACTIVE_DEVICE: j["uniqueId"] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.data)); break;
    default: break;
    }
    return j;
}

std::string EventText(const json& j) {
    // num prints any JSON value, or "?" when the key is missing. str gives an empty string when
    // the key is missing, and nlohmann throws if the value is not a string.
    auto num = [&](const char* key) { return j.contains(key) ? j[key].dump() : std::string("?"); };
    auto str = [&](const char* key) { return j.contains(key) ? j[key].get<std::string>() : std::string(); };
    char head[40];
    // The event number is right-aligned in two places and the name is left-aligned in 15, so the
    // details line up across events.
    std::snprintf(head, sizeof head, "%2d %-15s", j.value("event", -1), j.value("name", "").c_str());
    std::string out = head;
    std::string rest;
    switch (j.value("event", -1)) {
    case AM_EVENT_DEVICE_ADDED:
    case AM_EVENT_LOGIC_ADDED:
    case AM_EVENT_DEVICE_REMOVED:
    case AM_EVENT_LOGIC_REMOVED:
    case AM_EVENT_DEVICE_CHANGED:
    case AM_EVENT_LOGIC_CHANGED:
        rest = "id " + num("uniqueId") + "  type " + num("type") + "  " + str("deviceName");
        break;
    case AM_EVENT_ENUMERATED: rest = num("count") + " devices"; break;
    case AM_EVENT_FIRMWARE:
        rest = "id " + num("uniqueId") + "  " + str("state") + "  " + ProgressPlain(j.value("percent", 0.0));
        break;
    case AM_EVENT_VENDOR_REPORT:
        rest = "id " + num("uniqueId") + "  " + str("bytes") + "  " + str("path");
        break;
    case AM_EVENT_MACRO_PROGRESS:
        rest = "id " + num("uniqueId") + "  status " + num("status") + "  " + ProgressPlain(j.value("percent", 0.0));
        break;
    case AM_EVENT_FOREGROUND: rest = str("className") + "  " + str("imagePath"); break;
    case AM_EVENT_MOUSE_HOOK:
        rest = "action " + num("action") + "  wheel " + num("wheelDelta") + "  hwheel " + num("hwheelDelta");
        break;
    case AM_EVENT_TRIGGER: rest = "trigger " + num("triggerId") + (j.value("pressed", 0) ? "  pressed" : "  released"); break;
    case AM_EVENT_KEY:
        rest = "vk " + num("virtualKey") + "  scan " + num("scanCode") + (j.value("down", 0) ? "  down" : "  up") +
               "  modifiers " + num("modifiers");
        break;
    case AM_EVENT_RAW_INPUT: rest = str("rawType") + "  " + str("bytes"); break;
    case AM_EVENT_ACTIVE_DEVICE: rest = "id " + num("uniqueId"); break;
    default: break;
    }
    out += rest;
    // Removes trailing spaces, which remain when the details are empty or end with an empty
    // string; an unknown event then ends at its name.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

namespace {

std::string HexNumber(std::uint64_t v, int digits) {
    char buf[24];
    // Prints uppercase hex zero-padded to the given digit count: 0x1002A with 8 digits gives
    // "0x0001002A".
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// "0x0001002A  Edit < AppFrame  (app.exe)", or "none".
std::string WindowText(const nlohmann::json& w) {
    // A missing or null window object prints as "none".
    if (!w.is_object()) return "none";
    std::string chain;
    for (const auto& c : w.value("classChain", nlohmann::json::array())) {
        if (!chain.empty()) chain += " < ";
        chain += c.get<std::string>();
    }
    const std::string app = w.value("app", std::string());
    return HexNumber(w.value("window", std::uint64_t{0}), 8) + "  " + chain + "  (" + (app.empty() ? "?" : app) + ")";
}

}  // namespace

std::string ExplanationText(const nlohmann::json& e) {
    Table t({{""}, {""}});
    // A missing direction defaults to 1; only a negative value reads as left.
    t.Add({"direction", e.value("direction", 1) < 0 ? "left" : "right"});
    t.Add({"foreground", WindowText(e.value("foreground", nlohmann::json()))});
    t.Add({"focus", WindowText(e.value("focus", nlohmann::json()))});
    t.Add({"under cursor", WindowText(e.value("underCursor", nlohmann::json()))});
    const auto rules = e.value("rules", nlohmann::json::array());
    // An empty rule list is labelled as falling back to the scroll-bar messages.
    if (rules.empty()) t.Add({"rule", "none: the scroll-bar messages"});
    for (const auto& r : rules) t.Add({"rule", r.get<std::string>()});
    const auto messages = e.value("messages", nlohmann::json::array());
    if (messages.empty()) t.Add({"would post", "nothing"});
    for (const auto& m : messages) {
        // wParam and lParam are masked to 32 bits so they fit in eight digits. An lParam of -1
        // prints as 0xFFFFFFFF.
        t.Add({"would post", m.value("message", std::string("?")) + " to " +
                                 HexNumber(m.value("window", std::uint64_t{0}), 8) + " (" +
                                 m.value("class", std::string()) + ")  wParam " +
                                 HexNumber(m.value("wParam", std::uint64_t{0}) & 0xFFFFFFFFu, 8) + "  lParam " +
                                 HexNumber(static_cast<std::uint64_t>(m.value("lParam", std::int64_t{0})) & 0xFFFFFFFFu, 8)});
    }
    // The headings are empty: leave out the table's heading line.
    const std::string table = t.Render();
    // If the rendered table has no newline, it is returned whole.
    const std::size_t firstLine = table.find('\n');
    return firstLine == std::string::npos ? table : table.substr(firstLine + 1);
}

}  // namespace cli
