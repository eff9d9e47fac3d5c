// A gaming mouse as the configuration exports reach it: its record and
// layout, its EEPROM through the exported EEPROM access, and its live
// commands sent under the command lock on a handle opened for the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/gaming/layout.h"

namespace amlib::gaming {

constexpr int kDone = 1;
constexpr int kFailed = 0;
constexpr int kOutOfRange = 5;
constexpr int kNoRoom = 32;
constexpr int kUnsupported = 256;

struct Mouse {
    AM_ITEM_DEF rec;
    const FamilyLayout* layout;
};

// The listed device with this unique id when it is a gaming mouse.
std::optional<Mouse> FindMouse(unsigned int uniqueId);

bool ReadBytes(const Mouse& m, std::uint32_t address, std::span<std::uint8_t> out);
bool WriteBytes(const Mouse& m, std::uint32_t address, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadRange(const Mouse& m, std::uint32_t begin, std::uint32_t end, bool& ok);

// Sends one command (its leading bytes; the rest are 0) over the family's
// transport; the reply, when asked for, lands in `reply` (family length).
// The transport's result, or 0 when the device cannot be opened.
int SendLive(const Mouse& m, std::span<const std::uint8_t> command, std::span<std::uint8_t> reply = {});

}  // namespace amlib::gaming
