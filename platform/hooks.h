// Global hooks with the library's procedures: foreground changes, and every
// mouse and keyboard event of the desktop before applications see it.
//
// The procedures run on the thread that installed the hook, while it pumps
// messages. The library keeps at most one hook of each kind with a procedure.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace plat {

// The window that came to the foreground.
using ForegroundHookProc = void (*)(WindowHandle window);

inline constexpr std::uint32_t kMouseHookInjected = 0x01;
struct MouseHookEvent {
    std::uint32_t message = 0;  // kMsgMouseMove, kMsgLButtonDown, ... (window_system.h)
    Point point;                // screen
    std::uint32_t mouseData = 0;  // wheel delta in the high word, or the X button in the high word
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
};

inline constexpr std::uint32_t kKeyHookExtended = 0x01;
inline constexpr std::uint32_t kKeyHookInjected = 0x10;
inline constexpr std::uint32_t kKeyHookAltDown = 0x20;
inline constexpr std::uint32_t kKeyHookUp = 0x80;
struct KeyHookEvent {
    std::uint32_t message = 0;  // kMsgKeyDown, kMsgKeyUp, kMsgSysKeyDown, kMsgSysKeyUp
    std::uint32_t virtualKey = 0;
    std::uint32_t scanCode = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
};

// 0 passes the event on to the rest of the chain; any other value swallows it
// and is the hook's answer.
using MouseHookProc = std::intptr_t (*)(const MouseHookEvent& event);
using KeyboardHookProc = std::intptr_t (*)(const KeyHookEvent& event);

HookHandle InstallForegroundHook(ForegroundHookProc proc);
HookHandle InstallMouseHook(MouseHookProc proc);
HookHandle InstallKeyboardHook(KeyboardHookProc proc);
// Removal is RemoveForegroundHook and RemoveHook (platform.h).

}  // namespace plat
