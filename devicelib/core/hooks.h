// The library's procedures for the three global hooks that AM_InitLib
// installs on the client's thread: foreground changes (event 10), the
// low-level mouse hook (event 11, and the input the library's features own)
// and the low-level keyboard hook (event 13, pointer slow-down).
//
// They run for every mouse and key event of the desktop, so they stay fast:
// they read atomics, take only the foreground-class lock (to copy a short
// text) and never wait on a device command or an enumeration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hooks.h"

namespace amlib {

void ForegroundHook(plat::WindowHandle window);
std::intptr_t MouseHook(const plat::MouseHookEvent& event);
std::intptr_t KeyboardHook(const plat::KeyHookEvent& event);

// The top-level window reached by GetParent steps: unlike the root by
// parents alone, this climbs from an owned pop-up to its owner.
plat::WindowHandle TopLevelByParents(plat::WindowHandle window);

// Buffer sizes (with the end mark) of the foreground event's texts.
constexpr std::size_t kForegroundClassChars = 260;
constexpr std::size_t kImagePathChars = 260;

}  // namespace amlib
