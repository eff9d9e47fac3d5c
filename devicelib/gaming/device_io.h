// A gaming mouse as the configuration exports reach it: its record and
// layout, its EEPROM through the exported EEPROM access, and its live
// commands sent under the command lock on a handle opened for the call.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/gaming/layout.h"
#include "platform/hidbus.h"

namespace amlib::gaming {

constexpr int kDone = 1;
constexpr int kFailed = 0;
constexpr int kOutOfRange = 5;
constexpr int kNoRoom = 32;
constexpr int kUnsupported = 256;

struct Mouse {
    AM_ITEM_DEF rec;
    const FamilyLayout* layout;
    BufferUse use;  // rec's buffers stay valid while this copy lives
};

// The listed device with this unique id when it is a gaming mouse.
std::optional<Mouse> FindMouse(unsigned int uniqueId);

bool ReadBytes(const Mouse& m, std::uint32_t address, std::span<std::uint8_t> out);
bool WriteBytes(const Mouse& m, std::uint32_t address, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadRange(const Mouse& m, std::uint32_t begin, std::uint32_t end, bool& ok);

// Several EEPROM reads on one handle, opened once, under the command lock
// (so nothing may raise an event while a session lives).
class ReadSession {
public:
    explicit ReadSession(const Mouse& m);
    ~ReadSession();
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;
    bool Read(std::uint32_t address, std::span<std::uint8_t> out);

private:
    BufferUse use_;    // taken before the look-up below
    AM_ITEM_DEF rec_;  // looked up afresh: the mirror buffers are the listed record's now
    std::unique_lock<std::recursive_mutex> lock_;
    plat::HidHandle h_;
};

// Sends one command (its leading bytes; the rest are 0) over the family's
// transport; the reply, when asked for, lands in `reply` (family length).
// The transport's result, or 0 when the device cannot be opened.
int SendLive(const Mouse& m, std::span<const std::uint8_t> command, std::span<std::uint8_t> reply = {});

}  // namespace amlib::gaming
