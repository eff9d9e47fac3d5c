// The message-window thread: one hidden window that receives raw input,
// device-interface notifications and power broadcasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace amlib {

constexpr std::uint32_t kResumeTimerId = 99;
constexpr std::uint32_t kResumeDelayMs = 500;
constexpr std::size_t kBroadcastNameChars = 1024;

// Thread entry. With a window given, registers for it and returns without a
// message loop; the library always passes 0.
void MessageWindowThread(plat::WindowHandle given);
void StartMessageWindowThread();
// Asks the thread to end: posts the quit message, and makes a thread that has
// not yet reached its loop end before it enters it.
void StopMessageWindowThread();

std::intptr_t LibraryWindowProc(plat::WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                std::intptr_t lParam);

// Reads a device-interface broadcast (header, class GUID, then the name from
// byte 28) from a buffer of `size` bytes. False for another broadcast type or
// a record too short to hold its header. The name is cut at 1023 characters.
bool ParseInterfaceBroadcast(const std::uint8_t* data, std::size_t size, std::u16string& name);

}  // namespace amlib
