// A client of the library written against amlib.h, as a demo or tool would
// be: it starts the library, waits for the first enumeration and lists every
// device with its type and name through the ordinary queries. Built twice:
// against the lab DLL (every device of the example scenario must be listed
// with its family's type and name) and against the production DLL (which
// never reads the scenario variable).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"
#if defined(TRELLISK_LAB_CLIENT)
#include "lab/lab.h"
#endif

namespace {

using Listing = std::vector<std::pair<unsigned, std::wstring>>;

#if defined(TRELLISK_LAB_CLIENT)
// The listing the example scenario must give, as the lab's virtual devices
// describe their families (lab/example_listing.h).
Listing ExampleListing() {
    Listing out;
    unsigned type = 0;
    wchar_t name[64];
    for (int i = 0; AMLAB_GetExampleDevice(i, &type, name, 64); ++i) out.emplace_back(type, name);
    std::sort(out.begin(), out.end());
    return out;
}
#endif

}  // namespace

int main() {
    namespace ts = testing_support;
    if (!ts::StartAndAwaitEnumeration(10000)) return 1;
    const int count = AM_GetDeviceCount();
    int scenarioMice = 0;
    Listing listed;
    for (int i = 0; i < count; ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        std::wprintf(L"%2d  type %3u  id %4u  %-32ls %ls\n", i, rec.type, rec.uniqueId, rec.name,
                     rec.productString);
        const std::wstring product = rec.productString;
        if (product == L"Office Mouse" || product == L"Travel Mouse") ++scenarioMice;
        listed.emplace_back(rec.type, rec.name);
    }
    const int logic = AM_GetDeviceLogicCount();
    // The temporary-DPI transports are exported under their own names and
    // are the operation that the devices' records carry.
    int tempDpiDevices = 0, tempDpiFaults = 0;
    for (int i = 0; i < count; ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        if (!rec.ops.tempDpi) continue;
        ++tempDpiDevices;
        if (rec.ops.tempDpi != am_ait_set_temp_dpi && rec.ops.tempDpi != am_par2801_set_temp_dpi) ++tempDpiFaults;
        else if (rec.ops.tempDpi(rec.uniqueId, 2, 2) != 1) ++tempDpiFaults;
    }
    if (am_ait_set_temp_dpi(0, 2, 2) != 256 || am_par2801_set_temp_dpi(0, 2, 2) != 256) ++tempDpiFaults;
    AM_FreeLib();
    if (tempDpiFaults != 0) {
        std::printf("%d of %d temporary-DPI devices (and the unknown id) answered wrongly\n", tempDpiFaults,
                    tempDpiDevices);
        return 1;
    }
#if defined(TRELLISK_LAB_CLIENT)
    (void)scenarioMice;
    if (tempDpiDevices == 0) {
        std::puts("the example scenario lists no device with a temporary-DPI operation");
        return 1;
    }
    std::sort(listed.begin(), listed.end());
    if (listed != ExampleListing()) {
        std::puts("the lab's listing is not the example scenario's, type by type and name by name");
        return 1;
    }
    if (logic != AMLAB_GetExampleLogicCount()) {
        std::printf("the lab listed %d logic records, not %d\n", logic, AMLAB_GetExampleLogicCount());
        return 1;
    }
#else
    (void)logic;
    if (scenarioMice != 0) {
        std::puts("the production library read the lab scenario");
        return 1;
    }
#endif
    std::puts("1 passed, 0 failed");
    return 0;
}
