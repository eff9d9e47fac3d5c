// Device-interface broadcasts as the system hands them to the message window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devicelib/core/message_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string name;
    if (amlib::ParseInterfaceBroadcast(data, size, name) && name.size() >= amlib::kBroadcastNameChars) __builtin_trap();
    return 0;
}
