// Helpers shared by the device-list tests: start the library over the
// virtual bus, build family-style records, read records back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/insert.h"
#include "devicelib/util/text.h"
#include "testing/event_recorder.h"
#include "testing/virtual/device_models.h"
#include "testing/virtual/virtual_bus.h"

namespace devtest {

namespace ts = testing_support;

constexpr unsigned kWaitMs = 10000;

// Starts the library with the recorder as callback. With a window thread
// (mode != 0) it waits for the first pass and for the message window.
inline void StartLibrary(int mode = 3, std::vector<AM_FILTER_DEF> filters = {}) {
    vdev::Bus();
    AM_SetSimpleMode(mode);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, filters.empty() ? nullptr : filters.data(),
                         static_cast<int>(filters.size())),
              1);
    if (mode == 0) return;
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, kWaitMs));
    for (int i = 0; i < 500 && amlib::State().messageWindow.load() == 0; ++i) ts::PumpFor(10);
    ASSERT_NE(amlib::State().messageWindow.load(), 0u);
}

// Runs AM_FindAllDevice and waits for its event 4; returns the count it reported.
inline int EnumerateAndWait() {
    const int before = ts::CountOfKind(AM_EVENT_ENUMERATED);
    AM_FindAllDevice();
    EXPECT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, before + 1, kWaitMs));
    return ts::EventsOfKind(AM_EVENT_ENUMERATED).back().count;
}

inline AM_FILTER_DEF FilterEntry(std::uint8_t type, std::uint32_t vid = 0, std::uint32_t pid = 0) {
    AM_FILTER_DEF f{};
    f.type = type;
    f.code1 = f.code2 = f.code3 = 255;
    f.vendorId = vid;
    f.productId = pid;
    return f;
}

inline std::u16string PathOf(const AM_ITEM_DEF& rec) { return amlib::FieldText(rec.path); }
inline std::u16string NameOf(const AM_ITEM_DEF& rec) { return amlib::FieldText(rec.name); }
inline std::u16string ProductOf(const AM_ITEM_DEF& rec) { return amlib::FieldText(rec.productString); }

inline bool AllZero(const AM_ITEM_DEF& rec) {
    static const AM_ITEM_DEF zero{};
    return std::memcmp(&rec, &zero, sizeof rec) == 0;
}

// A family record as a detector fills it; the caller inserts it.
inline AM_ITEM_DEF FamilyRecord(std::uint32_t type, const std::u16string& path) {
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = type;
    amlib::CopyToField(rec.path, path);
    amlib::CopyToField(rec.name, u"Receiver");
    return rec;
}

// Marks slot v in use with a model code and the bytes that logic records copy.
inline void UseSlot(AM_ITEM_DEF& rec, int v, std::uint8_t model, std::uint8_t byte5 = 0, std::uint8_t byte6 = 0) {
    rec.slots[v].bytes[0] = 1;
    rec.slots[v].bytes[2] = model;
    rec.slots[v].bytes[5] = byte5;
    rec.slots[v].bytes[6] = byte6;
}

inline std::vector<std::uint32_t> LogicIds() {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < AM_GetDeviceLogicCount(); ++i) ids.push_back(AM_GetDeviceLogicInfoByIndex(i).uniqueId);
    return ids;
}

inline std::vector<std::uint32_t> DeviceIds() {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) ids.push_back(AM_GetDeviceInfoByIndex(i).uniqueId);
    return ids;
}

}  // namespace devtest
