/*
 * Turns a JSON scenario into virtual devices on a VirtualBus. Families register builder functions
 * by lowercased name in a process-wide registry. LoadScenario parses each device entry into a
 * ScenarioDevice, runs that family's builder, and finds the interfaces it added by comparing bus
 * paths before and after. It then applies device and bus fault knobs and collects any scripted
 * input reports. Entries of unknown families are skipped and reported while the rest still load;
 * parse and validation errors arrive as exceptions and become an error string.
 */
#include "testing/virtual/scenario.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "testing/virtual/device_models.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

using nlohmann::json;

struct Registry {
    std::mutex lock;
    std::map<std::string, TwinBuilder> builders;
};

Registry& Builders() {
    // The registry is heap-allocated and never destroyed, so it is built on first use from any
    // static initialiser and stays valid through static destruction.
    static Registry& r = *new Registry;  // families register from any static initialiser
    return r;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::u16string Wide(const std::string& s) {
    std::u16string out;
    // Each byte of a UTF-8 multibyte character becomes its own '?'.
    for (unsigned char c : s) out.push_back(c < 0x80 ? c : u'?');  // scenario strings are plain ASCII
    return out;
}

// A number as JSON gives it, or as text ("0x1a2b" or decimal).
std::uint32_t Number(const json& v, const char* field) {
    // A string is read by stoul with base 0, so "0x1a" is hex, a leading 0 means octal ("010"
    // gives 8), and anything else is decimal. Text with leftover characters or a leading '-' is
    // rejected.
    if (v.is_number_unsigned() || v.is_number_integer()) return v.get<std::uint32_t>();
    if (v.is_string()) {
        const std::string text = v.get<std::string>();
        std::size_t used = 0;
        unsigned long n = 0;
        try {
            n = std::stoul(text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used > 0 && used == text.size() && text[0] != '-') return static_cast<std::uint32_t>(n);
    }
    throw std::invalid_argument(std::string("\"") + field + "\" is not a number");
}

template <typename T>
void Take(const json& obj, const char* field, T& out) {
    // An absent field keeps the default; a present field that is not a number throws.
    if (auto it = obj.find(field); it != obj.end()) out = static_cast<T>(Number(*it, field));
}

template <typename T>
void Take(const json& obj, const char* field, std::optional<T>& out) {
    if (auto it = obj.find(field); it != obj.end()) out = static_cast<T>(Number(*it, field));
}

void TakeText(const json& obj, const char* field, std::optional<std::u16string>& out) {
    // Unlike Take, a field that is present but not a string is silently ignored.
    if (auto it = obj.find(field); it != obj.end() && it->is_string()) out = Wide(it->get<std::string>());
}

ScenarioFaults ParseFaults(const json& f) {
    ScenarioFaults out;
    Take(f, "busyReads", out.busyReads);
    Take(f, "busyAfterCommand", out.busyAfterCommand);
    Take(f, "failOpens", out.failOpens);
    Take(f, "answerDelayMs", out.answerDelayMs);
    // value() throws for a present field of another type; LoadScenario turns that into an error.
    out.busyForever = f.value("busyForever", false);
    out.noReply = f.value("noReply", false);
    out.badReplyChecksum = f.value("badReplyChecksum", false);
    out.vanishMidCommand = f.value("vanishMidCommand", false);
    out.failFeatureRead = f.value("failFeatureRead", false);
    return out;
}

ScenarioDevice ParseDevice(const json& d, int index) {
    if (!d.is_object() || !d.contains("family") || !d["family"].is_string())
        throw std::invalid_argument("a device without a \"family\"");
    ScenarioDevice out;
    // Lowercased to match the registry, whose keys RegisterTwin lowercases too.
    out.family = Lower(d["family"].get<std::string>());
    out.index = index;
    Take(d, "vendorId", out.vendorId);
    Take(d, "productId", out.productId);
    Take(d, "code1", out.code1);
    Take(d, "code2", out.code2);
    Take(d, "code3", out.code3);
    Take(d, "type", out.type);
    Take(d, "firmwareRev", out.firmwareRev);
    Take(d, "version", out.version);
    TakeText(d, "product", out.product);
    TakeText(d, "manufacturer", out.manufacturer);
    TakeText(d, "serial", out.serial);
    if (auto it = d.find("slots"); it != d.end()) {
        for (const json& s : *it) {
            ScenarioSlot slot;
            Take(s, "slot", slot.slot);
            Take(s, "model", slot.model);
            if (slot.slot < 1 || slot.slot > 5) throw std::invalid_argument("a slot outside 1 to 5");
            if (auto b = s.find("bytes"); b != s.end())
                for (const json& v : *b) slot.bytes.push_back(static_cast<std::uint8_t>(Number(v, "bytes")));
            out.slots.push_back(std::move(slot));
        }
    }
    if (auto it = d.find("faults"); it != d.end() && it->is_object()) out.faults = ParseFaults(*it);
    // The whole entry is kept as text so a builder can read fields the struct lacks, as the
    // loopback builder reads "wire".
    out.json = d.dump();
    return out;
}

// Reaches only devices a builder reported in `made`, so the mouse twin gets bus faults and no
// device faults.
void ApplyFaults(const ScenarioFaults& f, FeatureDevice& dev) {
    dev.busyReads = f.busyReads;
    dev.busyForever = f.busyForever;
    dev.busyAfterCommand = f.busyAfterCommand;
    dev.noReply = f.noReply;
    dev.badReplyChecksum = f.badReplyChecksum;
    dev.vanishMidCommand = f.vanishMidCommand;
}

// Bus-level faults apply to every interface the builder added.
void ApplyBusFaults(const ScenarioFaults& f, VirtualBus& bus, const std::vector<std::u16string>& paths) {
    for (const std::u16string& path : paths) {
        Faults* knobs = bus.FaultsOf(path);
        if (!knobs) continue;
        knobs->failFeatureRead = f.failFeatureRead;
        knobs->failOpens = f.failOpens;
        knobs->answerDelayMs = f.answerDelayMs;
    }
}

// A snapshot of every path on the bus; LoadScenario compares two of these to find which interfaces
// a builder added.
std::vector<std::u16string> Paths(VirtualBus& bus) {
    std::vector<plat::HidInterface> all;
    bus.EnumerateInterfaces(all);
    std::vector<std::u16string> out;
    for (auto& i : all) out.push_back(std::move(i.path));
    return out;
}

// A loopback device's wire format: the one its "wire" names, by default the
// first one the twins name, in the list's order.
const WireFormat* LoopbackWire(const json& j) {
    const auto it = j.find("wire");
    // A non-string "wire" throws here. An unknown name gives null, and the loopback builder then
    // reports that the device does not fit.
    if (it != j.end()) return WireNamed(Lower(it->get<std::string>()));
    for (const Twin* t : Twins())
        if (!t->wires.empty()) return t->wires.front().format;
    return nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The interface a device's scripted reports come from: "interface" by its
// position among the added ones, else the first vendor-defined collection.
std::u16string ReportInterface(VirtualBus& bus, const json& d, const std::vector<std::u16string>& added) {
    if (added.empty()) throw std::invalid_argument("scripted reports on a device without an interface");
    if (auto it = d.find("interface"); it != d.end()) {
        const std::uint32_t at = Number(*it, "interface");
        if (at >= added.size()) throw std::invalid_argument("\"interface\" past the device's interfaces");
        return added[at];
    }
    for (const std::u16string& p : added) {
        const auto caps = bus.CapsOf(p);
        // Usage pages from 0xFF00 up are vendor-defined; when none is found, the first added
        // interface is used.
        if (caps && caps->usagePage >= 0xFF00) return p;
    }
    return added.front();
}

void TakeReports(VirtualBus& bus, const json& d, const std::vector<std::u16string>& added,
                 std::vector<ScriptedReport>& out) {
    auto it = d.find("reports");
    if (it == d.end()) return;
    if (!it->is_array()) throw std::invalid_argument("\"reports\" is not a list");
    // An empty list needs no interface, so it passes even for a device that added none.
    if (it->empty()) return;
    const std::u16string path = ReportInterface(bus, d, added);
    for (const json& r : *it) {
        if (!r.is_object() || !r.contains("bytes")) throw std::invalid_argument("a report without \"bytes\"");
        ScriptedReport rep;
        rep.path = path;
        Take(r, "afterMs", rep.afterMs);
        rep.bytes = ReportBytes(r["bytes"]);
        out.push_back(std::move(rep));
    }
}

}  // namespace

std::vector<std::uint8_t> ReportBytes(const json& value) {
    std::vector<std::uint8_t> out;
    if (value.is_array()) {
        for (const json& v : value) {
            const std::uint32_t b = Number(v, "bytes");
            if (b > 0xFF) throw std::invalid_argument("a report byte above 255");
            out.push_back(static_cast<std::uint8_t>(b));
            // Stops reading once the limit is passed, so the final length check throws without
            // reading the rest of a huge list.
            if (out.size() > kMaxScriptedReport) break;
        }
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        int high = -1;
        for (char c : text) {
            // Separators are optional between bytes but may not split one: "01 ab" and "01ab" both
            // give {0x01, 0xAB}, while "0 1" throws.
            if (c == ' ' || c == ',' || c == '\t') {
                if (high >= 0) throw std::invalid_argument("a report byte with one hex digit");
                continue;
            }
            const int v = HexValue(c);
            if (v < 0) throw std::invalid_argument("report bytes that are not hex");
            if (high < 0) {
                high = v;
            } else {
                out.push_back(static_cast<std::uint8_t>(high * 16 + v));
                high = -1;
                if (out.size() > kMaxScriptedReport) break;
            }
        }
        if (high >= 0) throw std::invalid_argument("a report byte with one hex digit");
    } else {
        throw std::invalid_argument("report \"bytes\" are neither hex text nor a list");
    }
    if (out.empty()) throw std::invalid_argument("an empty report");
    if (out.size() > kMaxScriptedReport) throw std::invalid_argument("a report longer than 512 bytes");
    return out;
}

std::u16string ScenarioDevice::Instance() const {
    std::u16string digits;
    // Example: index 3 gives u"8&5ce1003".
    for (char c : std::to_string(1000 + index)) digits.push_back(static_cast<char16_t>(c));
    return u"8&5ce" + digits;
}

std::u16string ScenarioDevice::ContainerId() const {
    std::u16string digits;
    for (char c : std::to_string(10000000 + index)) digits.push_back(static_cast<char16_t>(c));
    // Example: index 3 gives {10000003-5ce0-4000-8000-000000000000}.
    return u"{" + digits + u"-5ce0-4000-8000-000000000000}";
}

void RegisterTwin(const std::string& family, TwinBuilder builder) {
    std::lock_guard<std::mutex> lock(Builders().lock);
    // Registering a name again replaces the earlier builder.
    Builders().builders[Lower(family)] = std::move(builder);
}

std::vector<std::string> RegisteredFamilies() {
    std::lock_guard<std::mutex> lock(Builders().lock);
    std::vector<std::string> out;
    // Sorted by name, since the registry is a std::map.
    for (const auto& [name, builder] : Builders().builders) out.push_back(name);
    return out;
}

bool LoadScenario(VirtualBus& bus, const std::string& jsonText, std::string* error,
                  std::vector<ScriptedReport>* reports) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    try {
        const json doc = json::parse(jsonText);
        // Accepts a bare list or an object with "devices"; at() throws if that key is missing, and
        // the catch below reports it.
        const json& devices = doc.is_array() ? doc : doc.at("devices");
        if (!devices.is_array()) return fail("\"devices\" is not a list");
        int index = 0;
        std::string skipped;
        for (const json& d : devices) {
            // The index advances for skipped entries too, so each device's instance and container
            // ids do not depend on which families are registered.
            const ScenarioDevice dev = ParseDevice(d, index++);
            TwinBuilder builder;
            {
                std::lock_guard<std::mutex> lock(Builders().lock);
                auto it = Builders().builders.find(dev.family);
                // The builder is copied out so it runs without the registry lock held.
                if (it != Builders().builders.end()) builder = it->second;
            }
            // A family without a virtual device leaves its entry out; the
            // rest of the scenario still loads.
            if (!builder) {
                skipped += (skipped.empty() ? "" : ", ") + dev.family;
                continue;
            }
            const std::vector<std::u16string> before = Paths(bus);
            std::vector<std::shared_ptr<FeatureDevice>> made;
            // Returns at once; devices added by earlier entries stay on the bus.
            if (!builder(bus, dev, made)) return fail("device " + std::to_string(dev.index) + " does not fit its family");
            // Knobs are set after the builder has put the device on the bus.
            for (auto& m : made) ApplyFaults(dev.faults, *m);
            std::vector<std::u16string> added;
            for (std::u16string& p : Paths(bus))
                if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(std::move(p));
            std::vector<ScriptedReport> scripted;
            TakeReports(bus, d, added, scripted);
            if (reports) reports->insert(reports->end(), scripted.begin(), scripted.end());
            ApplyBusFaults(dev.faults, bus, added);
        }
        // Returns false even though every known family was loaded.
        if (!skipped.empty()) return fail("no virtual device of the families " + skipped + "; left out");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return true;
}

bool LoadScenarioFile(VirtualBus& bus, const std::string& path, std::string* error,
                      std::vector<ScriptedReport>* reports) {
    // Reads the whole file as-is into one string before parsing.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScenario(bus, text.str(), error, reports);
}

void RegisterBuiltInTwins() {
    RegisterTwin("mouse", [](VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>&) {
        PhysicalDevice phys;
        // Zero means the field was absent, so the default ids apply; the product id is offset by
        // the device's index.
        phys.vendorId = d.vendorId ? d.vendorId : 0x045e;
        phys.productId = d.productId ? d.productId : static_cast<std::uint16_t>(0x0100 + d.index);
        phys.instance = d.Instance();
        phys.containerId = d.ContainerId();
        bus.Add(MouseCollection(phys, 0, d.product.value_or(u"Virtual Mouse"),
                                d.manufacturer.value_or(u"Virtual Maker")));
        return true;
    });
    RegisterTwin("loopback", [](VirtualBus& bus, const ScenarioDevice& d,
                                std::vector<std::shared_ptr<FeatureDevice>>& made) {
        const WireFormat* format = LoopbackWire(json::parse(d.json));
        if (!format) return false;
        auto dev = std::make_shared<LoopbackDevice>(*format);
        InterfaceSpec spec = FeatureInterface(d.vendorId ? d.vendorId : 0x1a2b,
                                              d.productId ? d.productId : static_cast<std::uint16_t>(0x0200 + d.index),
                                              d.Instance(), *format);
        // The scenario's product and manufacturer replace FeatureInterface's defaults only when
        // given.
        if (d.product) spec.product = d.product;
        if (d.manufacturer) spec.manufacturer = d.manufacturer;
        spec.containerId = d.ContainerId();
        dev->AddTo(bus, std::move(spec));
        made.push_back(std::move(dev));
        return true;
    });
}

}  // namespace vdev
