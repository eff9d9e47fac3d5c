// A client of the library written against amlib.h, as a demo or tool would
// be: it starts the library, waits for the first enumeration and lists every
// device with its type and name through the ordinary queries. Built twice:
// against the lab DLL (the scenario's devices must be listed) and against the
// production DLL (which never reads the scenario variable).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"

int main() {
    namespace ts = testing_support;
    if (AM_InitLib(ts::RecordEvent, nullptr, 0) != 1) {
        std::puts("AM_InitLib did not start the library");
        return 1;
    }
    if (!ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 10000)) {
        std::puts("no enumeration event");
        return 1;
    }
    const int count = AM_GetDeviceCount();
    int scenarioMice = 0;
    for (int i = 0; i < count; ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        std::wprintf(L"%2d  type %3u  id %4u  %-32ls %ls\n", i, rec.type, rec.uniqueId, rec.name,
                     rec.productString);
        const std::wstring product = rec.productString;
        if (product == L"Office Mouse" || product == L"Travel Mouse") ++scenarioMice;
    }
    AM_FreeLib();
#if defined(TRELLISK_LAB_CLIENT)
    if (scenarioMice != 2) {
        std::printf("the lab listed %d of the scenario's 2 ordinary mice\n", scenarioMice);
        return 1;
    }
#else
    if (scenarioMice != 0) {
        std::puts("the production library read the lab scenario");
        return 1;
    }
#endif
    std::puts("1 passed, 0 failed");
    return 0;
}
