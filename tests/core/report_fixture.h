// A device list and an event capture for the vendor report decoder's tests:
// devices go straight into the list (with their logic records) carrying the
// fields the decoder reads; events and trigger input are recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/core/report_common.h"
#include "devicelib/core/report_decoder.h"
#include "devicelib/core/trigger_input.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"
#include "testing/list_records.h"

namespace reptest {

struct SeenEvent {
    int type = -1;
    int param1 = 0;
    int param2 = 0;
    amlib::ReportEventRecord report{};  // kind 8
    std::u16string reportPath;          // kind 8: the text its path pointer named
    AM_ITEM_DEF item{};                 // kinds 6 and 7
    std::vector<std::uint8_t> raw;      // kind 14: the block as its header sizes it
    std::int32_t key[4] = {};           // kind 13: modifiers, virtual key, scan code, down
};

struct Seen {
    std::mutex m;
    std::vector<SeenEvent> events;
    std::vector<amlib::TriggerInput> triggers;
};
inline Seen& Capture() {
    static Seen& s = *new Seen;
    return s;
}

inline void AMLIB_CALL OnEvent(AM_CALLBACK_EVENT e) {
    SeenEvent s;
    s.type = e.type;
    s.param1 = e.param1;
    s.param2 = e.param2;
    if (e.type == AM_EVENT_VENDOR_REPORT) {
        s.report = *static_cast<const amlib::ReportEventRecord*>(e.data);
        s.reportPath = s.report.path ? std::u16string(s.report.path) : u"";
    }
    if (e.type == AM_EVENT_DEVICE_CHANGED || e.type == AM_EVENT_LOGIC_CHANGED)
        s.item = *static_cast<const AM_ITEM_DEF*>(e.data);
    if (e.type == AM_EVENT_RAW_INPUT) {
        const auto* bytes = static_cast<const std::uint8_t*>(e.data);
        std::uint32_t size = 0;
        std::memcpy(&size, bytes + 4, 4);
        s.raw.assign(bytes, bytes + size);
    }
    if (e.type == AM_EVENT_KEY) std::memcpy(s.key, e.data, sizeof s.key);
    std::lock_guard<std::mutex> lock(Capture().m);
    Capture().events.push_back(s);
}

inline void OnTrigger(const amlib::TriggerInput& in) {
    std::lock_guard<std::mutex> lock(Capture().m);
    Capture().triggers.push_back(in);
}

inline std::vector<SeenEvent> Events() {
    std::lock_guard<std::mutex> lock(Capture().m);
    return Capture().events;
}
inline std::vector<int> Kinds() {
    std::vector<int> out;
    for (const SeenEvent& e : Events()) out.push_back(e.type);
    return out;
}
inline std::vector<amlib::TriggerInput> Triggers() {
    std::lock_guard<std::mutex> lock(Capture().m);
    return Capture().triggers;
}

const std::u16string kGuid = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const std::u16string kPresenter = u"\\\\?\\HID#VID_248A&PID_8266&MI_01&Col02#7&1a2b3c&0&0001" + kGuid;
const std::u16string kReceiver = u"\\\\?\\HID#VID_248A&PID_5B2F&MI_02&Col01#7&2b3c4d&0&0000" + kGuid;
const std::u16string kGaming = u"\\\\?\\HID#VID_25A7&PID_FA70&MI_01&Col03#8&3c4d5e&0&0002" + kGuid;
const std::u16string kKeyboard = u"\\\\?\\HID#VID_1D57&PID_FA61&MI_01&Col02#8&4d5e6f&0&0001" + kGuid;
const std::u16string kWireless = u"\\\\?\\HID#VID_3554&PID_F508&MI_01&Col04#9&5e6f70&0&0003" + kGuid;
const std::u16string kGeneric = u"\\\\?\\HID#VID_0001&PID_0002&MI_00#9&6f7081&0&0000" + kGuid;
const std::u16string kUnlisted = u"\\\\?\\HID#VID_1D57&PID_FA60&MI_01&Col02#a&708192&0&0001" + kGuid;

// Lists a device and its logic records (the device itself and each slot).
inline AM_ITEM_DEF ListDevice(std::uint32_t type, const std::u16string& path, std::uint32_t uniqueId,
                              std::uint8_t code3, std::initializer_list<int> txSlots = {},
                              AM_OP_REFRESH refresh = nullptr) {
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = type;
    rec.uniqueId = uniqueId;
    rec.code3 = code3;
    rec.code1 = 0x31;
    rec.code2 = 0x32;
    rec.vendorId = 0x248A;
    rec.productId = 0x1000 + uniqueId;
    rec.ops.refresh = refresh;
    amlib::CopyToField(rec.path, path);
    for (int k : txSlots) {
        rec.slots[k].bytes[0] = 1;
        rec.slots[k].bytes[2] = static_cast<std::uint8_t>(0x40 + k);  // the transmitter's model code
    }
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    testing_support::ListWithLogicLocked(rec);
    amlib::NoteDevicesChangedLocked();
    return rec;
}

inline AM_ITEM_DEF DeviceById(std::uint32_t uniqueId) {
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    const AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uniqueId);
    return rec ? *rec : AM_ITEM_DEF{};
}
inline AM_ITEM_DEF LogicById(std::uint32_t uniqueId) {
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    const AM_ITEM_DEF* rec = amlib::FindLogicByUniqueIdLocked(uniqueId);
    return rec ? *rec : AM_ITEM_DEF{};
}

// The report with its last byte set so that r[1..n-1] XOR to 0.
inline std::vector<std::uint8_t> Checked(std::vector<std::uint8_t> r) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < r.size(); ++i) x ^= r[i];
    r.back() = x;
    return r;
}
// The report with its last byte set so that the checksum fails.
inline std::vector<std::uint8_t> Unchecked(std::vector<std::uint8_t> r) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < r.size(); ++i) x ^= r[i];
    r.back() = static_cast<std::uint8_t>(x ^ 0x5A);
    return r;
}
// A report of n bytes with the given leading bytes, the rest 0.
inline std::vector<std::uint8_t> Bytes(std::size_t n, std::initializer_list<std::uint8_t> lead) {
    std::vector<std::uint8_t> r(n, 0);
    std::size_t i = 0;
    for (std::uint8_t b : lead) r[i++] = b;
    return r;
}

inline void Decode(const std::vector<std::uint8_t>& r, const std::u16string& path) {
    amlib::DecodeVendorReport(std::span<const std::uint8_t>(r.data(), r.size()), path);
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        amlib::ClearLists();
        amlib::ResetReportRegisters();
        amlib::State().scrollAccumulator.store(0);
        {
            std::lock_guard<std::mutex> lock(Capture().m);
            Capture().events.clear();
            Capture().triggers.clear();
        }
        amlib::SetTriggerInputObserverForTests(OnTrigger);
        amlib::State().callback.store(OnEvent);
    }
    void TearDown() override {
        amlib::State().callback.store(nullptr);
        amlib::SetTriggerInputObserverForTests(nullptr);
    }
    // The usual cast: one device of each family, listed under the paths as
    // raw input names them, or as `listed` spells them.
    void ListEveryFamily(std::u16string (*listed)(std::u16string) = nullptr) {
        const auto as = [listed](const std::u16string& path) { return listed ? listed(path) : path; };
        ListDevice(3, as(kPresenter), 10, 0x21);
        ListDevice(2, as(kReceiver), 20, 0x22, {1, 2});
        ListDevice(8, as(kGaming), 30, 0x23);
        ListDevice(1, as(kKeyboard), 40, 0x24);
        ListDevice(6, as(kWireless), 50, 0x25);
        ListDevice(254, as(kGeneric), 60, 0x26);
    }
};

}  // namespace reptest
