// A program that uses the library as a DLL through its import library, as a
// client written against amlib.h does. Exits 0 when the library started,
// reported its first enumeration and stopped.
#include <windows.h>

#include <cstdio>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"

int main() {
    namespace ts = testing_support;
    if (!ts::StartAndAwaitEnumeration(5000)) return 1;
    if (AM_InitLib(ts::RecordEvent, nullptr, 0) != 0) {
        std::puts("a second AM_InitLib started the library again");
        return 1;
    }
    AM_FreeLib();
    std::puts("1 passed, 0 failed");
    return 0;
}
