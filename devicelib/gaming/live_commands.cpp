/*
 * Builds the byte vectors for the live commands of each gaming family. The 8-bit line and G4 have
 * their own branches, and every other type gets the ARM forms. Byte 0 is always 0x00. SendLive
 * pads each vector with zeros to the family frame length.
 */
#include "devicelib/gaming/live_commands.h"

#include "devicelib/devices/family_gaming.h"

namespace amlib::gaming {
namespace {

// Byte 0 of every command becomes the report id.
constexpr std::uint8_t kArmReadButton = 0x0A, kArmWriteButton = 0x0B, kArmSetDpi = 0x10, kArmReloadButtons = 0x14,
                       kArmReloadDpi = 0x16;
// The 8-bit line's commands carry a sub-command after 01 (or 02 for the DPI reload).
constexpr std::uint8_t k8BitTail0C = 0x0C, kTail12 = 0x12;

}  // namespace

Command ReloadButtonsCommand(std::uint32_t type) {
    if (type == kTypeArm8Bit) return {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, k8BitTail0C, kTail12};
    if (type == kTypeG4) return {0x00, 0x01, 0x04, 0x00};
    return {0x00, kArmReloadButtons};
}

Command ReloadDpiCommand(std::uint32_t type) {
    if (type == kTypeArm8Bit) return {0x00, 0x02, 0x04, 0x02};
    // The G4 DPI reload has the same shape as the 8-bit button reload, differing only in byte 2.
    if (type == kTypeG4) return {0x00, 0x08, 0x02, 0x00, 0x00, 0x00, k8BitTail0C, kTail12};
    return {0x00, kArmReloadDpi};
}

Command LiveDpiCommand(std::uint32_t type, std::uint8_t first, std::uint8_t second) {
    if (type == kTypeArm8Bit) return {0x00, 0x01, 0x07, 0x01, first, second};
    if (type == kTypeG4) return {0x00, 0x04, 0x01, 0x00, first, second, 0x00, kTail12};
    return {0x00, kArmSetDpi, first, second};
}

Command LiveButtonCommand(std::uint32_t type, std::uint8_t button, std::uint8_t kind, std::uint8_t v1, std::uint8_t v2,
                          std::uint8_t v3) {
    if (type == kTypeArm8Bit) return {0x00, 0x01, 0x06, 0x01, button, kind, v1, v2, v3};
    // G4 reloads all buttons, so the button and its values are not sent.
    if (type == kTypeG4) return ReloadButtonsCommand(type);
    // Any type other than the 8-bit line and G4 uses the ARM write-button form.
    return WriteLiveButtonCommand(button, kind, v1, v2, v3);
}

Command ReadLiveButtonCommand(std::uint8_t button) { return {0x00, kArmReadButton, button}; }

Command WriteLiveButtonCommand(std::uint8_t button, std::uint8_t kind, std::uint8_t v1, std::uint8_t v2,
                               std::uint8_t v3) {
    return {0x00, kArmWriteButton, button, kind, v1, v2, v3};
}

}  // namespace amlib::gaming
