// Pointer and keyboard: the cursor, key state, input the library injects, and
// the raw-input blocks that reach the library's windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace plat {

// ---- cursor ----
bool CursorPosition(Point& screen);
bool SetCursorPosition(Point screen);
// Keeps the cursor inside `screen`; nullptr lets it go anywhere again.
bool ConfineCursor(const Rect* screen);
bool MouseButtonsSwapped();

// ---- keys ----
inline constexpr std::uint8_t kVkShift = 0x10;
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kVkMenu = 0x12;
inline constexpr std::uint8_t kVkLWin = 0x5B;
inline constexpr std::uint8_t kVkRWin = 0x5C;
inline constexpr std::uint8_t kVkLShift = 0xA0;
inline constexpr std::uint8_t kVkRShift = 0xA1;
inline constexpr std::uint8_t kVkLControl = 0xA2;
inline constexpr std::uint8_t kVkRControl = 0xA3;
inline constexpr std::uint8_t kVkLMenu = 0xA4;
inline constexpr std::uint8_t kVkRMenu = 0xA5;
// Whether the key is down now (the asynchronous state, not a thread's queue).
bool KeyIsDown(std::uint8_t virtualKey);

// ---- injected input ----
inline constexpr std::uint32_t kKeyEventExtended = 0x0001;
inline constexpr std::uint32_t kKeyEventUp = 0x0002;
inline constexpr std::uint32_t kKeyEventUnicode = 0x0004;
inline constexpr std::uint32_t kKeyEventScanCode = 0x0008;
inline constexpr std::uint32_t kMouseEventMove = 0x0001;
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseEventRightDown = 0x0008;
inline constexpr std::uint32_t kMouseEventRightUp = 0x0010;
inline constexpr std::uint32_t kMouseEventMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseEventMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseEventXDown = 0x0080;
inline constexpr std::uint32_t kMouseEventXUp = 0x0100;
inline constexpr std::uint32_t kMouseEventWheel = 0x0800;
inline constexpr std::uint32_t kMouseEventHWheel = 0x1000;
inline constexpr std::uint32_t kMouseEventVirtualDesk = 0x4000;
inline constexpr std::uint32_t kMouseEventAbsolute = 0x8000;
inline constexpr std::uint32_t kXButton1 = 1;
inline constexpr std::uint32_t kXButton2 = 2;

struct MouseInput {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t mouseData = 0;  // wheel delta (signed) or X button
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
    friend bool operator==(const MouseInput&, const MouseInput&) = default;
};
struct KeyInput {
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};
struct InputEvent {
    enum class Kind : std::uint8_t { Mouse, Key } kind = Kind::Mouse;
    MouseInput mouse;
    KeyInput key;
    static InputEvent Mouse(const MouseInput& m) { return {Kind::Mouse, m, {}}; }
    static InputEvent Key(const KeyInput& k) { return {Kind::Key, {}, k}; }
};
// Injects the events in order, as one uninterrupted sequence; the number of
// events that went in.
std::size_t InjectInput(const InputEvent* events, std::size_t count);

// ---- raw input ----
// The lParam of kMsgInput; valid while that message is being handled.
using RawInputHandle = std::intptr_t;
using RawDeviceHandle = std::uintptr_t;

enum class RawInputType : std::uint32_t { Mouse = 0, Keyboard = 1, Hid = 2 };

// wParam of kMsgInput and of a block's header.
inline constexpr std::uint32_t kRawInputForeground = 0;
inline constexpr std::uint32_t kRawInputBackground = 1;

// Button flags of a raw mouse block.
inline constexpr std::uint16_t kRawLeftDown = 0x0001;
inline constexpr std::uint16_t kRawLeftUp = 0x0002;
inline constexpr std::uint16_t kRawRightDown = 0x0004;
inline constexpr std::uint16_t kRawRightUp = 0x0008;
inline constexpr std::uint16_t kRawMiddleDown = 0x0010;
inline constexpr std::uint16_t kRawMiddleUp = 0x0020;
inline constexpr std::uint16_t kRawButton4Down = 0x0040;
inline constexpr std::uint16_t kRawButton4Up = 0x0080;
inline constexpr std::uint16_t kRawButton5Down = 0x0100;
inline constexpr std::uint16_t kRawButton5Up = 0x0200;
inline constexpr std::uint16_t kRawWheel = 0x0400;
inline constexpr std::uint16_t kRawHWheel = 0x0800;
inline constexpr std::uint16_t kRawMoveAbsolute = 0x0001;
// Flags of a raw keyboard block.
inline constexpr std::uint16_t kRawKeyBreak = 0x0001;
inline constexpr std::uint16_t kRawKeyE0 = 0x0002;
inline constexpr std::uint16_t kRawKeyE1 = 0x0004;

struct RawMouse {
    std::uint16_t flags = 0;
    std::uint16_t buttonFlags = 0;
    std::int16_t buttonData = 0;  // wheel delta with kRawWheel or kRawHWheel
    std::uint32_t rawButtons = 0;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::uint32_t extraInfo = 0;
    friend bool operator==(const RawMouse&, const RawMouse&) = default;
};
struct RawKeyboard {
    std::uint16_t makeCode = 0;
    std::uint16_t flags = 0;
    std::uint16_t virtualKey = 0;
    std::uint32_t message = 0;  // kMsgKeyDown, kMsgKeyUp, kMsgSysKeyDown, kMsgSysKeyUp
    std::uint32_t extraInfo = 0;
    friend bool operator==(const RawKeyboard&, const RawKeyboard&) = default;
};

// One raw-input block, decoded, with its bytes as the system lays them out
// (a 16-byte header on the 32-bit build, then the mouse, keyboard or HID part):
// those bytes are what a client that asks for raw-input events receives.
struct RawInputBlock {
    RawInputType type = RawInputType::Mouse;
    RawDeviceHandle device = 0;  // 0 for input that a program injected
    std::uint32_t wParam = kRawInputForeground;
    RawMouse mouse;               // type Mouse
    RawKeyboard keyboard;         // type Keyboard
    std::uint32_t hidReportSize = 0;   // type Hid: bytes per report
    std::uint32_t hidReportCount = 0;  // type Hid: reports in hidData
    std::vector<std::uint8_t> hidData;
    std::vector<std::uint8_t> bytes;
};

enum class RawReadResult { Ok, TooLarge, Failed };
// Reads the block of a kMsgInput. TooLarge when the block has `maxBytes` bytes
// or more (nothing is read); Failed for a stale handle or a short read.
RawReadResult ReadRawInput(RawInputHandle handle, std::size_t maxBytes, RawInputBlock& out);

// The interface name of a raw-input device (as the system gives it, "\\?\HID#...").
// TooLong when the name does not fit `bufferChars` characters with its end
// mark; Unreadable when the system knows no device by the handle: input that
// a program injects (SendInput: remote desktop, on-screen keyboards, macro
// tools) reaches raw input with a null device handle.
enum class RawNameResult { Ok, TooLong, Unreadable };
RawNameResult RawInputDeviceName(RawDeviceHandle device, std::size_t bufferChars, std::u16string& out);

}  // namespace plat
