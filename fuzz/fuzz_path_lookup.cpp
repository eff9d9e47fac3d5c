// Interface paths as raw input and device notifications name them, looked up
// in a device list that holds one device.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"

namespace {

void ListOneDevice() {
    amlib::DeviceLists& l = amlib::Lists();
    AM_ITEM_DEF rec{};
    rec.type = 254;
    rec.uniqueId = 10;
    amlib::CopyToField(rec.path, std::u16string(u"\\\\?\\hid#vid_1a2b&pid_0001&col01#7&2b3c4d5e&0&0000#"
                                                u"{4d1e55b2-f16f-11cf-88cb-001111000030}"));
    l.devices.push_back(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool listed = (ListOneDevice(), true);
    (void)listed;
    // Bytes become UTF-16 text, terminated as the system terminates it.
    std::u16string path(size / 2, u'\0');
    std::memcpy(path.data(), data, path.size() * 2);
    path.push_back(u'\0');

    std::u16string key;
    if (amlib::PathLookupKey(amlib::ToLower(path.substr(0, path.find(u'\0'))), key) && key.empty()) __builtin_trap();
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    amlib::FindByPathLocked(path.c_str(), 0);
    return 0;
}
