/*
 * Implements the shared twin pieces: a mutex-guarded log of button masks, a mutex-guarded EEPROM
 * byte array, and helpers that build a collection's interface spec, put a scenario device's ids
 * and strings on it, and read fields only a family knows from the device's stored JSON text. Field
 * and TextField parse that text again on every call, with exceptions turned off, so malformed text
 * or a non-object gives the fallback.
 */
#include "testing/virtual/twin_parts.h"

#include <nlohmann/json.hpp>

namespace vdev {

void MaskLog::Add(MaskCommand m) {
    std::lock_guard<std::mutex> lock(m_);
    masks_.push_back(m);
}

std::vector<MaskCommand> MaskLog::Masks() const {
    std::lock_guard<std::mutex> lock(m_);
    return masks_;
}

void GamingEeprom::Put(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(m_);
    // Bytes that would land past the end of the memory are dropped; the write is neither wrapped
    // nor rejected.
    for (std::size_t i = 0; i < bytes.size() && address + i < mem_.size(); ++i) mem_[address + i] = bytes[i];
}

std::vector<std::uint8_t> GamingEeprom::Get(std::uint32_t address, std::size_t n) const {
    std::lock_guard<std::mutex> lock(m_);
    // For a 16-byte chip, Get(12, 8) gives the four stored bytes at 12 to 15 followed by four
    // 0xFF.
    std::vector<std::uint8_t> out(n, 0xFF);  // beyond the chip reads as erased
    for (std::size_t i = 0; i < n && address + i < mem_.size(); ++i) out[i] = mem_[address + i];
    return out;
}

namespace twin {

InterfaceSpec Collection(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance, std::uint16_t usagePage,
                         std::uint16_t usage, std::uint16_t feature, std::uint16_t input, std::uint16_t output) {
    InterfaceSpec s;
    s.path = HidPath(vid, pid, instance);
    // The instance is wrapped in braces with zero groups, e.g. instance "abcd1234" gives
    // {abcd1234-0000-0000-0000-000000000000}; Dress replaces it with the scenario device's own
    // container id.
    s.containerId = u"{" + instance + u"-0000-0000-0000-000000000000}";
    s.caps.usagePage = usagePage;
    s.caps.usage = usage;
    s.caps.featureReportLength = feature;
    s.caps.inputReportLength = input;
    s.caps.outputReportLength = output;
    s.attributes.vendorId = vid;
    s.attributes.productId = pid;
    // Default strings that Dress overrides with whatever the scenario gives.
    s.product = u"Virtual Device";
    s.manufacturer = u"Virtual Maker";
    return s;
}

std::uint16_t VendorOr(const ScenarioDevice& d, std::uint16_t fallback) { return d.vendorId ? d.vendorId : fallback; }

std::uint16_t ProductOr(const ScenarioDevice& d, std::uint16_t fallback) {
    // A zero product id means the scenario gave none: the fallback is offset by the device's
    // position so devices of one family differ, e.g. fallback 0x0100 at index 2 gives 0x0102.
    return d.productId ? d.productId : static_cast<std::uint16_t>(fallback + d.index);
}

InterfaceSpec& Dress(InterfaceSpec& spec, const ScenarioDevice& d) {
    if (d.product) spec.product = d.product;
    if (d.manufacturer) spec.manufacturer = d.manufacturer;
    if (d.serial) spec.serial = d.serial;
    spec.containerId = d.ContainerId();
    return spec;
}

int Field(const ScenarioDevice& d, const char* name, int fallback) {
    const nlohmann::json j = nlohmann::json::parse(d.json, nullptr, false);
    if (!j.is_object() || !j.contains(name)) return fallback;
    const nlohmann::json& v = j[name];
    // Booleans count as 1 or 0; a string, a float or any other JSON type gives the fallback.
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<int>();
    return fallback;
}

std::string TextField(const ScenarioDevice& d, const char* name, const std::string& fallback) {
    const nlohmann::json j = nlohmann::json::parse(d.json, nullptr, false);
    if (!j.is_object() || !j.contains(name) || !j[name].is_string()) return fallback;
    return j[name].get<std::string>();
}

void PutText(std::vector<std::uint8_t>& report, std::size_t at, const std::string& text, std::size_t max) {
    // Copies at most `max` bytes and never writes past the report's end; no terminator is written,
    // so bytes after a short text keep their earlier values.
    for (std::size_t i = 0; i < text.size() && i < max && at + i < report.size(); ++i)
        report[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace twin
}  // namespace vdev
