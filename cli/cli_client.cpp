#include "cli/cli_client.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "cli/cli_text.h"

namespace cli {
namespace {

using nlohmann::json;

constexpr int kResultDone = 1;
constexpr int kResultUnsupported = 256;
constexpr int kResultOutOfRange = 5;
constexpr int kResultNoRoom = 32;
constexpr int kFirstFreeSlot = 255;
constexpr std::size_t kQueueLimit = 100000;  // a reader that never reads loses the oldest events

// Events handed from the library's threads to the client's thread.
struct Queue {
    std::mutex lock;
    std::deque<json> events;
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> interrupted{false};
    std::atomic<bool> holdInterrupts{false};  // during an upgrade
};

Queue& Q() {
    static Queue& q = *new Queue;  // the library's threads may still raise events at exit
    return q;
}

void AMLIB_CALL OnEvent(AM_CALLBACK_EVENT event) {
    json decoded = DecodeEvent(event);
    {
        std::lock_guard<std::mutex> hold(Q().lock);
        if (Q().events.size() >= kQueueLimit) Q().events.pop_front();
        Q().events.push_back(std::move(decoded));
    }
    SetEvent(Q().wake);
}

// Waits up to ms for the wake-up or an interrupt, pumping this thread's
// messages: it owns the library's low-level hooks.
void PumpWait(DWORD ms) {
    MsgWaitForMultipleObjects(1, &Q().wake, FALSE, ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::optional<json> Pop() {
    std::lock_guard<std::mutex> hold(Q().lock);
    if (Q().events.empty()) return std::nullopt;
    json j = std::move(Q().events.front());
    Q().events.pop_front();
    return j;
}

std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

std::u16string PathOf(const AM_ITEM_DEF& rec) {
    const auto* p = reinterpret_cast<const char16_t*>(rec.path);
    std::size_t n = 0;
    while (n < 512 && p[n]) ++n;
    return std::u16string(p, n);
}

Outcome FromResult(int result, const std::string& done) {
    if (result == kResultDone) return Outcome::Done(done);
    return Outcome::Failed(ResultText(result));
}

int ButtonsOf(unsigned type) { return type == 3 ? 32 : type == 4 ? 24 : 16; }

std::uint32_t Since(DWORD start) { return static_cast<std::uint32_t>(GetTickCount() - start); }

}  // namespace

std::string ResultText(int result) {
    switch (result) {
    case kResultDone: return "done";
    case 0: return "the device did not answer or could not be opened";
    case 2: return "the upgrade was declined";
    case 3: return "the device stayed busy";
    case kResultOutOfRange: return "an argument is out of the device's range";
    case kResultNoRoom: return "the mouse has no room for the macro";
    case kResultUnsupported: return "the device does not have this operation";
    default: return "the library answered " + std::to_string(result);
    }
}

Outcome Client::Start(unsigned timeoutMs) {
    if (AM_InitLib(OnEvent, nullptr, 0) != 1) return Outcome::Failed("the library did not start");
    started_ = true;
    if (!AwaitEvent(AM_EVENT_ENUMERATED, timeoutMs, [](const json&) { return true; }))
        return Outcome::Failed(Interrupted() ? "interrupted" : "the library did not finish its first enumeration");
    return Outcome::Done();
}

void Client::Stop() {
    if (!started_) return;
    started_ = false;
    AM_FreeLib();
}

void Client::Interrupt() {
    Q().interrupted.store(true);
    SetEvent(Q().wake);
}

bool Client::Interrupted() { return Q().interrupted.load(); }

bool Client::InterruptsHeld() { return Q().holdInterrupts.load(); }

std::vector<DeviceRow> Client::List() const {
    std::vector<DeviceRow> rows;
    const int devices = AM_GetDeviceCount();
    for (int i = 0; i < devices; ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        if (rec.uniqueId) rows.push_back(RowOf(rec, false));
    }
    const int logic = AM_GetDeviceLogicCount();
    for (int i = 0; i < logic; ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceLogicInfoByIndex(static_cast<unsigned>(i));
        if (rec.uniqueId) rows.push_back(RowOf(rec, true));
    }
    return rows;
}

std::optional<AM_ITEM_DEF> Client::Find(std::uint32_t uniqueId) const {
    if (uniqueId == 0) return std::nullopt;
    AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uniqueId);
    if (rec.uniqueId == uniqueId) return rec;
    rec = AM_GetDeviceLogicInfoByUinqueID(uniqueId);
    if (rec.uniqueId == uniqueId) return rec;
    return std::nullopt;
}

Outcome Client::Resolve(const Selector& sel, std::uint32_t& uid) const {
    uid = 0;
    if (sel.kind == Selector::Kind::UniqueId) {
        if (!Find(sel.uniqueId)) return Outcome::Usage("no device or logic record has the id " + std::to_string(sel.uniqueId));
        uid = sel.uniqueId;
    } else {
        int matches = 0;
        const std::u16string path = Lower(Utf16(sel.path));
        for (int i = 0; i < AM_GetDeviceCount(); ++i) {
            const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
            const bool fits = sel.kind == Selector::Kind::Path
                                  ? Lower(PathOf(rec)) == path
                                  : rec.vendorId == sel.vendorId && rec.productId == sel.productId;
            if (!fits) continue;
            ++matches;
            uid = rec.uniqueId;
        }
        if (matches == 0) {
            char ids[16];
            std::snprintf(ids, sizeof ids, "%04x:%04x", sel.vendorId, sel.productId);
            return Outcome::Usage(sel.kind == Selector::Kind::Path ? "no listed device has the path " + sel.path
                                                                   : std::string("no listed device has the USB ids ") + ids);
        }
        if (matches > 1)
            return Outcome::Usage(std::to_string(matches) + " devices have those USB ids; name one by its path or id");
    }
    if (sel.tx == 0) return Outcome::Done();
    const std::uint32_t base = uid - uid % 10;  // a logic record's id is its device's plus the slot
    const AM_ITEM_DEF tx = AM_GetDeviceLogicInfoByUinqueID(base + static_cast<std::uint32_t>(sel.tx));
    if (tx.uniqueId != base + static_cast<std::uint32_t>(sel.tx))
        return Outcome::Usage("no transmitter in slot " + std::to_string(sel.tx) + " of " + Describe(base));
    uid = tx.uniqueId;
    return Outcome::Done();
}

std::string Client::Describe(std::uint32_t uid) const {
    const auto rec = Find(uid);
    if (!rec) return "id " + std::to_string(uid);
    return RowOf(*rec, false).name + " (id " + std::to_string(uid) + ")";
}

Outcome Client::Known(std::uint32_t uid, AM_ITEM_DEF* out) const {
    const auto rec = Find(uid);
    if (!rec) return Outcome::Usage("no device or logic record has the id " + std::to_string(uid));
    if (out) *out = *rec;
    return Outcome::Done();
}

Outcome Client::Gaming(std::uint32_t uid, AM_ITEM_DEF* out) const {
    AM_ITEM_DEF rec{};
    Outcome known = Known(uid, &rec);
    if (known.code) return known;
    if (rec.type < 3 || rec.type > 5) return Outcome::Failed(Describe(uid) + " is not a gaming mouse");
    if (out) *out = rec;
    return Outcome::Done();
}

std::optional<json> Client::NextEvent(unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (Interrupted() && !InterruptsHeld()) return std::nullopt;
        if (auto j = Pop()) {
            if ((*j)["event"] == AM_EVENT_VENDOR_REPORT && j->contains("path")) {
                // Raw input names a device in its own letter case.
                const std::u16string path = Lower(Utf16((*j)["path"].get<std::string>()));
                for (int i = 0; i < AM_GetDeviceCount(); ++i) {
                    const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
                    if (Lower(PathOf(rec)) == path) (*j)["uniqueId"] = rec.uniqueId;
                }
            }
            return j;
        }
        const std::uint32_t spent = Since(start);
        if (spent >= timeoutMs) return std::nullopt;
        PumpWait(timeoutMs - spent);
    }
}

bool Client::AwaitEvent(int kind, unsigned timeoutMs, const std::function<bool(const json&)>& done) {
    const DWORD start = GetTickCount();
    for (;;) {
        const std::uint32_t spent = Since(start);
        if (spent >= timeoutMs) return false;
        const auto j = NextEvent(timeoutMs - spent);
        if (!j) {
            if (Interrupted() && !InterruptsHeld()) return false;
            continue;
        }
        if ((*j)["event"] == kind && done(*j)) return true;
    }
}

void Client::EnableRawInput(bool on) { AM_EnableRawInput(on ? 1 : 0); }

Outcome Client::ReadEeprom(std::uint32_t uid, std::uint32_t address, std::uint32_t length,
                           std::vector<std::uint8_t>& out) {
    if (Outcome k = Known(uid); k.code) return k;
    out.assign(length, 0);
    const int r = AM_ReadEEPROM(uid, address, out.data(), length);
    if (r != kResultDone) return Outcome::Failed("reading the EEPROM of " + Describe(uid) + ": " + ResultText(r));
    return Outcome::Done();
}

Outcome Client::WriteEeprom(std::uint32_t uid, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    if (Outcome k = Known(uid); k.code) return k;
    const auto n = static_cast<unsigned>(bytes.size());
    const int w = AM_WriteEEPROM(uid, address, bytes.data(), n);
    if (w != kResultDone) return Outcome::Failed("writing the EEPROM of " + Describe(uid) + ": " + ResultText(w));
    std::vector<std::uint8_t> back;
    if (Outcome r = ReadEeprom(uid, address, n, back); r.code) return Outcome::Failed(r.message + " (after the write)");
    if (back != bytes)
        return Outcome::Failed("the EEPROM of " + Describe(uid) + " reads back " + HexBytes(back) + " after the write");
    char at[16];
    std::snprintf(at, sizeof at, "0x%04X", address);
    return Outcome::Done("wrote " + std::to_string(n) + " bytes at " + at + " and read them back");
}

Outcome Client::Firmware(std::uint32_t uid, const std::u16string& path, const ProgressFn& progress) {
    if (Outcome k = Known(uid); k.code) return k;
    // Events of an earlier operation must not end this one.
    while (Pop()) {}
    const DWORD start = GetTickCount();
    if (AM_UpgradeFirmware(uid, reinterpret_cast<const am_wchar*>(path.c_str()), 1, 0) != 1)
        return Outcome::Failed(Describe(uid) + " cannot have its firmware upgraded");
    std::uint32_t status = 0, elapsed = 0;
    // No Ctrl+C here: a device left half-written may not start again, so the
    // wait ends only with the upgrade (or when the device stops answering).
    Q().holdInterrupts.store(true);
    const bool ended = AwaitEvent(AM_EVENT_FIRMWARE, 600000, [&](const json& j) {
        if (j.value("uniqueId", 0u) != uid) return false;
        status = j.value("status", 0u);
        elapsed = j.value("elapsedMs", 0u);
        // The last event may stop short of 100 % (one write is left to close).
        const double percent = (status & 7) == 1 ? 100.0 : j.value("percent", 0.0);
        if (progress && !(status & 4)) progress(percent, Since(start));
        return (status & 7) != 0;
    });
    Q().holdInterrupts.store(false);
    if (!ended) return Outcome::Failed("the upgrade of " + Describe(uid) + " did not end");
    if (status & 4)
        return Outcome::Failed("the device refused the image: it was built for another device (another chip, "
                               "model or sensor) or is not a firmware image");
    if (status & 2) return Outcome::Failed("the upgrade failed: the device stopped answering during the transfer");
    return Outcome::Done("the firmware upgrade finished in " + Duration(elapsed ? elapsed : Since(start)) +
                         ((status & 0x10) ? " (the image had the device's own version)" : ""));
}

Outcome Client::Pair(std::uint32_t uid, unsigned seconds) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_StartPairing(uid, static_cast<unsigned char>(seconds), 0),
                      "pairing started on " + Describe(uid));
}

Outcome Client::ReportInterval(std::uint32_t uid, double ms) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_SetReportInterval(uid, static_cast<float>(ms)), "report interval set");
}

Outcome Client::PcIndex(std::uint32_t uid, unsigned index) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_SetPCIndex(uid, index), "PC index set");
}

Outcome Client::Led(std::uint32_t uid, unsigned a, unsigned b) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_LedFlashOn(uid, a, b), "LED flash set");
}

Outcome Client::RfTest(std::uint32_t uid, int type, unsigned channel) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_SetRFTestMode(uid, type, static_cast<unsigned char>(channel)), "RF test mode set");
}

Outcome Client::RemoveTx(std::uint32_t uid) {
    if (Outcome k = Known(uid); k.code) return k;
    return FromResult(AM_RemoveTx(uid), "transmitter removed");
}

Outcome Client::DpiLevels(std::uint32_t uid, std::vector<AM_GAMING_DPI_INFO>& out) {
    if (Outcome g = Gaming(uid); g.code) return g;
    out.clear();
    for (int level = 0; level < 4; ++level) out.push_back(AM_GamingGetDpiInfo(uid, level));
    return Outcome::Done();
}

Outcome Client::SaveDpi(std::uint32_t uid, int level, unsigned first, unsigned second) {
    if (Outcome g = Gaming(uid); g.code) return g;
    return FromResult(AM_GamingSaveDPI(uid, level, static_cast<unsigned char>(first), static_cast<unsigned char>(second)),
                      "DPI level " + std::to_string(level) + " saved");
}

Outcome Client::Buttons(std::uint32_t uid, int profile, std::vector<AM_GAMING_BUTTON_INFO>& out) {
    AM_ITEM_DEF rec{};
    if (Outcome g = Gaming(uid, &rec); g.code) return g;
    out.clear();
    for (int b = 0; b < ButtonsOf(rec.type); ++b) out.push_back(AM_GamingGetButtonInfo(uid, profile, b));
    return Outcome::Done();
}

Outcome Client::Macros(std::uint32_t uid, std::vector<Macro>& out) {
    if (Outcome g = Gaming(uid); g.code) return g;
    AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(uid, 1);
    out.clear();
    for (const AM_GAMING_MACRO_DEF& d : list.macros) {
        if (!d.valid) continue;
        Macro m;
        m.index = d.index;
        m.mode = d.mode;
        m.name.assign(d.name, strnlen(d.name, sizeof d.name));
        m.address = d.address;
        m.dataAddress = d.dataAddress;
        m.totalLength = d.totalLength;
        if (d.data) m.data.assign(d.data, d.data + d.dataLength);
        out.push_back(std::move(m));
    }
    AM_GamingFreeMacroList(&list);
    return Outcome::Done();
}

Outcome Client::SaveMacro(std::uint32_t uid, int index, const std::string& name, int mode,
                          const std::vector<std::uint8_t>& data, const ProgressFn& progress) {
    if (Outcome g = Gaming(uid); g.code) return g;
    AM_GAMING_MACRO_DEF def{};
    std::strncpy(def.name, name.c_str(), sizeof def.name - 1);
    def.mode = static_cast<std::uint8_t>(mode);
    def.dataLength = static_cast<std::uint32_t>(data.size());
    def.data = const_cast<unsigned char*>(data.data());
    while (Pop()) {}
    const DWORD start = GetTickCount();
    const int r = AM_GamingSaveMacro(uid, index, &def, 1);
    if (r != kResultDone) return Outcome::Failed("saving the macro: " + ResultText(r));
    int status = 0;
    const bool ended = AwaitEvent(AM_EVENT_MACRO_PROGRESS, 120000, [&](const json& j) {
        if (j.value("uniqueId", 0u) != uid) return false;
        status = j.value("status", 0);
        if (progress) progress(j.value("percent", 0.0), Since(start));
        return status != 0;
    });
    if (!ended) return Outcome::Failed(Interrupted() ? "interrupted" : "the macro save did not end");
    switch (status) {
    case 1: break;
    case 0x0A: return Outcome::Failed("the mouse has no room for the macro");
    case 0x10: return Outcome::Failed("the mouse refused the macro as invalid (slot, name or length)");
    default: return Outcome::Failed("the macro save failed: the mouse stopped answering");
    }
    // The slot it went to, by name, when the first free one was asked for.
    std::vector<Macro> now;
    Macros(uid, now);
    for (const Macro& m : now)
        if (m.name == name && (index == kFirstFreeSlot || m.index == index))
            return Outcome::Done("macro \"" + name + "\" saved in slot " + std::to_string(m.index));
    return Outcome::Failed("the macro save ended but the mouse does not list the macro");
}

Outcome Client::DeleteMacro(std::uint32_t uid, int index) {
    if (Outcome g = Gaming(uid); g.code) return g;
    return FromResult(AM_GamingDeleteMacro(uid, index, 0), "macro slot " + std::to_string(index) + " deleted");
}

Outcome Client::CheckRules(const std::string& text) {
    char error[512] = {};
    if (AM_SetScrollRules(text.c_str(), error, sizeof error) != 1) return Outcome::Failed(error);
    return Outcome::Done();
}

Outcome Client::ExplainStep(int direction, nlohmann::json& out) {
    std::string text(4096, '\0');
    int length = AM_ExplainScrollStep(direction, text.data(), static_cast<int>(text.size()));
    if (length >= static_cast<int>(text.size())) {  // cut: ask again with room for all of it
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = AM_ExplainScrollStep(direction, text.data(), static_cast<int>(text.size()));
    }
    if (length <= 0) return Outcome::Failed("the library could not explain the step");
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1));
    out = nlohmann::json::parse(text, nullptr, false);
    if (out.is_discarded()) return Outcome::Failed("the library's explanation is not JSON");
    return Outcome::Done();
}

}  // namespace cli
