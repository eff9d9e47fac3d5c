// The actions that keep state between a binding's press and its release:
// the wheel function, the move function, slow-down, the one-button
// spotlight/laser pointer, and the double click on its own thread.
#pragma once

#include <cstdint>

namespace presenter {

// Action 15: while held, the vertical wheel gives keys or horizontal steps
// (mode = first data byte, key swap = second). A mode-1 hold that never
// turned the wheel taps mute on release.
void WheelFunction(bool pressed, std::uint8_t mode, std::uint8_t reverse);

// Action 16: while held, pointer motion gives volume keys (mode 1) or
// scrolling (mode 2). A mode-1 hold whose direction stayed undecided taps
// mute on release.
void MoveFunction(bool pressed, std::uint8_t mode);
// One raw motion while the move function is on (message-window thread).
void MoveFunctionStep(int dx, int dy);

// Action 19: pointer slow-down by data[0] + 1 while held.
void SlowDown(bool pressed, std::uint8_t factorLessOne);

// Action 14: a short click toggles the spotlight, a hold longer than the
// laser window's timer shows the laser pointer until the release.
void SpotlightOrLaser(bool pressed, std::uint8_t passClicks);

// Action 5: a primary-button double click, sent from a thread of its own.
void DoubleClick();

}  // namespace presenter
