#include "devicelib/gaming/layout.h"

#include <algorithm>
#include <cstring>

#include "devicelib/devices/family_gaming.h"

namespace amlib::gaming {
namespace {

// Family 5's button table starts at 48, for reading and writing alike. A
// base of 80 would put profile 4's value-3 array at 80 + 4 * 96 + 48 = 512,
// on top of the macro table; from 48 the last array ends at 496.
constexpr std::uint32_t kG4ButtonBase = 48;

// The G4 mouse keeps a set-up mark in its last two bytes (0xFFFE), which the
// detector rewrites when it finds it missing: macros must stay below it.
constexpr std::uint32_t kG4MarkBytes = 2;

constexpr FamilyLayout kLayouts[] = {
    {kTypeArm, 32, 64, 160, 32, 832, 1360, 3, 14, true},
    {kTypeArm8Bit, 24, 64, 128, 24, 672, 1200, 3, 14, true},
    {kTypeG4, 16, kG4ButtonBase, 96, 16, 512, 1024, 4, 15, false},
};

}  // namespace

const FamilyLayout* LayoutFor(std::uint32_t type) {
    for (const FamilyLayout& f : kLayouts)
        if (f.type == type) return &f;
    return nullptr;
}

std::uint32_t ButtonAddress(const FamilyLayout& f, int profile, int button, ButtonArray array) {
    return f.buttonBase + f.profileStride * static_cast<std::uint32_t>(profile) +
           f.arrayStride * static_cast<std::uint32_t>(array) + static_cast<std::uint32_t>(button);
}

std::uint32_t ButtonTableBegin(const FamilyLayout& f) { return f.buttonBase; }

std::uint32_t ButtonTableEnd(const FamilyLayout& f) {
    return ButtonAddress(f, kProfiles - 1, 0, ButtonArray::Value3) + f.arrayStride;
}

std::uint32_t DataEnd(const FamilyLayout& f, std::uint32_t eepromSize) {
    const std::uint32_t end = f.type == kTypeG4 ? eepromSize - std::min(eepromSize, kG4MarkBytes) : eepromSize;
    return std::max(end, f.dataStart);
}

std::uint32_t EepromSize(const AM_ITEM_DEF& rec) {
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&rec) + kEepromSizeOffset, sizeof v);
    return v;
}

int CurrentProfile(const AM_ITEM_DEF& rec) { return reinterpret_cast<const unsigned char*>(&rec)[kProfileOffset]; }

int CurrentDpiLevel(const AM_ITEM_DEF& rec) { return reinterpret_cast<const unsigned char*>(&rec)[kDpiLevelOffset]; }

}  // namespace amlib::gaming
