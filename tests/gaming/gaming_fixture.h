// A gaming mouse of each family on the virtual bus, identified into the
// device list, with the macro progress events recorded and sleeps counted
// instead of spent on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/identification.h"
#include "platform/sim/sim.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace gamingtest {

using Bytes = std::vector<std::uint8_t>;

struct Progress {
    float percent;
    int status;
    std::uint32_t uniqueId;
};

struct ProgressLog {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Progress> events;
};

inline ProgressLog& Log() {
    static ProgressLog log;
    return log;
}

// A test's own reaction to each progress event, after it is recorded.
inline std::atomic<void (*)(const AM_CALLBACK_EVENT&)> gAlsoCall{nullptr};

inline void AMLIB_CALL RecordProgress(AM_CALLBACK_EVENT e) {
    if (e.type != AM_EVENT_MACRO_PROGRESS || !e.data) return;
    const auto* p = static_cast<const AM_GAMING_PROGRESS_DEF*>(e.data);
    {
        std::lock_guard<std::mutex> lock(Log().m);
        Log().events.push_back({p->percent, e.param2, p->device ? p->device->uniqueId : 0});
    }
    Log().cv.notify_all();
    if (auto also = gAlsoCall.load()) also(e);
}

inline std::vector<Progress> TakeProgress() {
    std::lock_guard<std::mutex> lock(Log().m);
    return std::exchange(Log().events, {});
}

// Waits (real time) for `count` progress events with this status.
inline bool WaitForStatus(int status, unsigned timeoutMs, int count = 1) {
    std::unique_lock<std::mutex> lock(Log().m);
    return Log().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int seen = 0;
        for (const Progress& p : Log().events) seen += p.status == status;
        return seen >= count;
    });
}

// One gaming mouse on the bus and in the device list.
struct Mouse {
    std::uint32_t type = 0;
    std::uint32_t uid = 0;
    std::shared_ptr<vdev::FeatureDevice> device;
    vdev::GamingEeprom* eeprom = nullptr;
    std::atomic<int>* vanishAfterWrites = nullptr;
    std::shared_ptr<vdev::GamingArmDevice> arm;  // families 3 and 4

    Bytes Memory() const { return eeprom->Snapshot(); }
    std::vector<Bytes> Commands() const { return device->Commands(); }
    void ClearLog() const { device->ClearLog(); }
};

inline std::u16string Instance(int n) {
    std::u16string s = u"9&6a";
    for (char c : std::to_string(1000 + n)) s.push_back(static_cast<char16_t>(c));
    return s;
}

inline void StartLibrary() {
    vdev::Bus();
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(RecordProgress, nullptr, 0), 1);
}

template <typename Twin>
std::uint32_t PutOnBus(const std::shared_ptr<Twin>& twin, std::uint16_t pid, int n) {
    vdev::InterfaceSpec spec = twin->Interface(0x1a2b, pid, Instance(n));
    const std::u16string path = spec.path;
    twin->AddTo(vdev::Bus(), std::move(spec));
    EXPECT_TRUE(amlib::IdentifyPath(path));
    return AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str())).uniqueId;
}

// Family 3 (ARM line), 4 (8-bit line) or 5 (G4).
inline Mouse PlaceMouse(std::uint32_t type, int n = 0) {
    Mouse m;
    m.type = type;
    if (type == 5) {
        vdev::GamingG4Mouse::Identity id;
        id.stage = 1;
        auto twin = std::make_shared<vdev::GamingG4Mouse>(id);
        m.uid = PutOnBus(twin, 0x0500, n);
        m.eeprom = &twin->eeprom;
        m.vanishAfterWrites = &twin->vanishAfterWrites;
        m.device = twin;
    } else {
        vdev::GamingArmDevice::Identity id;
        id.line = type == 4 ? 5 : 20;
        auto twin = std::make_shared<vdev::GamingArmDevice>(id);
        m.uid = PutOnBus(twin, static_cast<std::uint16_t>(0x0300 + type), n);
        m.eeprom = &twin->eeprom;
        m.vanishAfterWrites = &twin->vanishAfterWrites;
        m.device = twin;
        m.arm = twin;
    }
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(m.uid).type, type);
    m.ClearLog();
    return m;
}

// Sleeps of the test's thread return at once (they are only counted).
struct FastSleep {
    FastSleep() { sim::SetFastSleep(true); }
    ~FastSleep() { sim::SetFastSleep(false); }
};

// The family facts the tests check against, written out as the mouse keeps them.
struct Family {
    std::uint32_t type;
    int buttons;
    std::uint32_t table;
    std::uint32_t data;
    std::uint32_t eepromEnd;  // where the macro area ends
};
inline const Family kFamilies[] = {
    {3, 32, 832, 1360, 16384},
    {4, 24, 672, 1200, 8192},
    {5, 16, 512, 1024, 65534},
};

inline void PrintTo(const Family& f, std::ostream* os) { *os << "family " << f.type; }

inline AM_GAMING_MACRO_DEF MacroDef(const std::string& name, const Bytes& data, std::uint8_t mode = 8) {
    AM_GAMING_MACRO_DEF d{};
    std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name));
    d.mode = mode;
    d.dataLength = static_cast<std::uint32_t>(data.size());
    // An empty macro still needs a data pointer (a null one is refused).
    static unsigned char none = 0;
    d.data = data.empty() ? &none : const_cast<unsigned char*>(data.data());
    return d;
}

}  // namespace gamingtest
