// State shared by the input paths: the raw-input decoder and mouse handler on
// the message-window thread, the hooks on the client's thread, the scroll
// worker, and (later) the trigger actions that switch wheel and move modes.
//
// Every field that two threads touch is atomic; the foreground class name is
// a short text guarded by its own small lock, held only to copy the text (no
// other lock is ever taken under it, so a hook never waits on a device
// command or an enumeration).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace amlib {

// Extra information carried by every key and mouse event the library injects;
// the raw-input handlers and the hooks ignore input that carries it.
constexpr std::uint32_t kInjectedInputMarker = 0xB9DB51;

// Modifier bits of the key record of event 13 (and of the slow-down
// combination): left-hand in the low nibble, right-hand in the high one.
constexpr int kModLeftCtrl = 1;
constexpr int kModLeftShift = 2;
constexpr int kModLeftAlt = 4;
constexpr int kModLeftWin = 8;
constexpr int kModRightCtrl = 16;
constexpr int kModRightShift = 32;
constexpr int kModRightAlt = 64;
constexpr int kModRightWin = 128;

// Logical mouse button bits (trigger button mask, trigger input record).
constexpr int kButtonPrimary = 1;
constexpr int kButtonSecondary = 2;
constexpr int kButtonMiddle = 4;
constexpr int kButtonX1 = 8;
constexpr int kButtonX2 = 16;

struct InputState {
    // ---- foreground (written by the foreground hook, read by the scroll worker)
    std::mutex foregroundLock;            // guards foregroundClass only
    std::u16string foregroundClass;       // class of the foreground top-level window
    std::atomic<int> foregroundHostsOtherProcess{0};

    // ---- keyboard modifiers
    std::atomic<int> hookModifiers{0};    // low-level keyboard hook's own state
    std::atomic<int> rawModifiers{0};     // raw keyboard handler's own state

    // ---- wheel functions and move function (written by trigger actions)
    std::atomic<int> wheelMode{0};        // 0 off, 1 volume, 2 page, 3 horizontal scroll, 4 back/forward
    std::atomic<int> wheelReverse{0};
    std::atomic<int> wheelLatch{0};
    std::atomic<int> moveFunction{0};     // non-zero: pointer motion goes to the move function

    // ---- pointer slow-down (keyboard side switches, mouse side moves)
    std::atomic<int> slowdownActive{0};
    std::atomic<int> slowdownDivisor{8};
    std::atomic<int> slowdownRemainderX{0};
    std::atomic<int> slowdownRemainderY{0};

    // ---- overlays
    std::atomic<int> spotlightHoldsWheel{0};  // the spotlight takes wheel turns for its radius
};

InputState& Input();

// Copy of the foreground class name, taken under its lock.
std::u16string ForegroundClass();
void SetForegroundClass(const std::u16string& name);

// Keyboard side of pointer slow-down, called by both keyboard paths after
// they updated their modifier state. `folded` is true for the low-level hook,
// which counts right-hand modifiers like left-hand ones; the raw keyboard
// handler compares its state as it stands.
void SwitchSlowdown(int modifierState, bool folded);

}  // namespace amlib
