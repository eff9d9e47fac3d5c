// Prints what a client must be shown when the lab runs its example scenario,
// as the lab DLL beside it describes its families: one line per device record,
// "<type> TAB <name>" in UTF-8, then "logic TAB <count>". For scripts that
// check a client's listing of the example (tests/cli/win32/test_cli.sh).
#include <windows.h>

#include <cstdio>

#include "lab/lab.h"

int main() {
    unsigned type = 0;
    wchar_t name[64];
    for (int i = 0; AMLAB_GetExampleDevice(i, &type, name, 64); ++i) {
        char utf8[256];
        if (!WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr)) return 1;
        std::printf("%u\t%s\n", type, utf8);
    }
    std::printf("logic\t%d\n", AMLAB_GetExampleLogicCount());
    return 0;
}
