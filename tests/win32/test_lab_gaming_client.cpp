// A client of the lab DLL that configures the scenario's gaming mice as a
// configuration tool would: it saves a macro (synchronously and on the
// library's own thread), lists the macros with their data, assigns one to a
// button and reads the button back with the macro's name, then deletes the
// macro and sees the button cleared.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"

namespace {

namespace ts = testing_support;
// Counts every failed Check across all devices; main reads it only after AM_FreeLib.
int failures = 0;

// A failed check prints the device id and is counted, but the exercise goes on, so one fault does
// not hide the later checks.
void Check(bool ok, const char* what, unsigned uid) {
    if (ok) return;
    std::printf("device %u: %s\n", uid, what);
    ++failures;
}

// Looks for a macro progress event whose second parameter equals the status, waiting up to 20 s;
// callers clear the recorded events first, so the match belongs to the operation just started.
bool WaitForMacroStatus(int status) {
    return ts::WaitForEvents(
        [status](const std::vector<ts::RecordedEvent>& events) {
            for (const ts::RecordedEvent& e : events)
                if (e.type == AM_EVENT_MACRO_PROGRESS && e.param2 == status) return true;
            return false;
        },
        20000);
}

// Compares at most the size of the name field, so a name filling the whole field still matches;
// invalid slots are skipped, and the pointer is valid only until the list is freed.
const AM_GAMING_MACRO_DEF* FindByName(const AM_GAMING_MACRO_LIST_DEF& list, const char* name) {
    for (const AM_GAMING_MACRO_DEF& d : list.macros)
        if (d.valid && std::strncmp(d.name, name, sizeof d.name) == 0) return &d;
    return nullptr;
}

void Exercise(unsigned uid) {
    const unsigned char data[] = {0x04, 0x00, 0x10, 0x84, 0x00, 0x10};
    AM_GAMING_MACRO_DEF def{};
    std::strcpy(def.name, "Lab combo");
    def.mode = 9;
    def.dataLength = sizeof data;
    def.data = const_cast<unsigned char*>(data);
    // Last argument 0 saves synchronously; the asynchronous save below passes 1.
    Check(AM_GamingSaveMacro(uid, 255, &def, 0) == 1, "the save did not succeed", uid);

    ts::ClearEvents();
    // The copy keeps the same data pointer and mode, so both macros carry identical bytes and
    // differ only by name.
    AM_GAMING_MACRO_DEF second = def;
    std::strcpy(second.name, "Lab async");
    Check(AM_GamingSaveMacro(uid, 255, &second, 1) == 1, "the asynchronous save did not start", uid);
    Check(WaitForMacroStatus(1), "the asynchronous save never finished", uid);

    AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(uid, 1);
    const AM_GAMING_MACRO_DEF* combo = FindByName(list, "Lab combo");
    Check(combo != nullptr, "the list lacks the saved macro", uid);
    Check(FindByName(list, "Lab async") != nullptr, "the list lacks the asynchronously saved macro", uid);
    // With no listed macro there is no slot or reference to use, so the list is freed and this
    // device's remaining checks are skipped.
    if (!combo) {
        AM_GamingFreeMacroList(&list);
        return;
    }
    Check(combo->mode == 9 && combo->dataLength == sizeof data && combo->data &&
              std::memcmp(combo->data, data, sizeof data) == 0,
          "the listed macro's data differ", uid);
    // The slot and reference are copied out before the list is freed, since combo points into it.
    const int slot = combo->index;
    const unsigned ref = combo->dataAddress;
    AM_GamingFreeMacroList(&list);

    // The reference is split into its low and high bytes, e.g. 0x1234 gives 0x34 and 0x12; the
    // read-back must give the whole reference and the macro's name.
    Check(AM_GamingSetButtonType(uid, 1, 2, 9, ref & 0xFF, (ref >> 8) & 0xFF, 0) == 1, "the button was not set", uid);
    AM_GAMING_BUTTON_INFO button = AM_GamingGetButtonInfo(uid, 1, 2);
    Check(button.type == 9 && button.macroReference == ref && std::strcmp(button.macroName, "Lab combo") == 0,
          "the button does not name its macro", uid);

    // Clearing here keeps the asynchronous save's finished event from satisfying the wait after
    // the delete.
    ts::ClearEvents();
    Check(AM_GamingDeleteMacro(uid, slot, 0) == 1, "the delete did not succeed", uid);
    AM_GAMING_MACRO_DEF after{};
    Check(AM_GamingGetMacroInfo(uid, slot, &after, 1) == 1 && after.valid == 0 && after.buffer == nullptr,
          "the deleted slot still holds a macro", uid);
    button = AM_GamingGetButtonInfo(uid, 1, 2);
    // Deleting the macro must also reset the button that ran it.
    Check(button.type == 0 && button.value1 == 0 && button.value2 == 0, "the button still runs the deleted macro", uid);
    Check(WaitForMacroStatus(1), "no finished event for the delete", uid);
}

}  // namespace

int main() {
    if (!ts::StartAndAwaitEnumeration(10000)) return 1;
    int mice = 0;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        // Only types 3 to 5 are exercised; each found mouse runs the whole sequence.
        if (rec.type < 3 || rec.type > 5) continue;
        ++mice;
        std::printf("gaming mouse: type %u, id %u\n", rec.type, rec.uniqueId);
        Exercise(rec.uniqueId);
    }
    AM_FreeLib();
    // Fewer than two mice fails even when every check passed.
    if (mice < 2) {
        std::printf("the lab listed %d gaming mice, the scenario has 2\n", mice);
        return 1;
    }
    if (failures) {
        std::printf("%d failed\n", failures);
        return 1;
    }
    std::printf("%d passed, 0 failed\n", mice);
    return 0;
}
