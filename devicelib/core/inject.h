// Input the library synthesises: key taps, re-injected mouse buttons, wheel
// turns and pointer moves. Every event carries the injected-input marker, so
// the library's own hooks and raw-input handlers pass it over.
#pragma once

#include <cstdint>

namespace amlib {

// Virtual keys the wheel functions tap.
constexpr std::uint8_t kVkPrior = 0x21;           // Page Up
constexpr std::uint8_t kVkNext = 0x22;            // Page Down
constexpr std::uint8_t kVkBrowserBack = 0xA6;
constexpr std::uint8_t kVkBrowserForward = 0xA7;
constexpr std::uint8_t kVkVolumeMute = 0xAD;
constexpr std::uint8_t kVkVolumeDown = 0xAE;
constexpr std::uint8_t kVkVolumeUp = 0xAF;

// One press and release of the key, as one uninterrupted sequence.
void TapKey(std::uint8_t virtualKey);

// One key event (press when `down`, else release), virtual key only, scan
// code 0. Nothing for key 0.
void InjectKey(std::uint8_t virtualKey, bool down);

// One mouse event that presses (down) or releases the buttons given as
// button bits: 1 left, 2 right, 4 middle, 8 first extra, 16 second extra.
// The bits name physical buttons, as the system's injection takes them.
// Nothing is sent for 0.
void ReinjectButtons(int buttons, bool down);

// Turns the vertical wheel by `count` notches (120 each, positive away from
// the user).
void InjectWheel(int count);

// One relative pointer move.
void InjectRelativeMove(int dx, int dy);

}  // namespace amlib
