// AM_ExecuteAction: one action code with its data, as a binding runs it or a
// client asks for it directly. Every key and mouse event goes out with the
// injected-input marker, one event per injection.
#include <cstdint>

#include "devicelib/amlib.h"
#include "devicelib/core/inject.h"
#include "devicelib/core/scroll_producers.h"
#include "devicelib/presenter/action_functions.h"
#include "platform/guarded.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace {

// The data block as the action reads it: bytes past `length` read as 0.
struct ActionData {
    const unsigned char* bytes;
    int length;
    std::uint8_t operator[](int i) const { return bytes && i >= 0 && i < length ? bytes[i] : 0; }
};

// The keys from index 1 up to the first 0 (or the end of the data).
template <typename Each>
int ForEachKey(const ActionData& d, Each each) {
    int count = 0;
    for (int i = 1; i < d.length && d[i] != 0; ++i, ++count) each(d[i]);
    return count;
}

void KeyChord(const ActionData& d) {
    const int count = ForEachKey(d, [](std::uint8_t vk) { amlib::InjectKey(vk, true); });
    for (int i = count; i >= 1; --i) amlib::InjectKey(d[i], false);
}

void Scroll(const ActionData& d) {
    const auto steps = static_cast<std::int8_t>(d[1]);
    if (steps != 0) amlib::AddScrollSteps(steps);
    const auto notches = static_cast<std::int8_t>(d[0]);
    if (notches != 0) amlib::InjectWheel(notches);
}

constexpr char16_t kComputerFolder[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// 1 for a code of the table, 256 for one outside it.
int Dispatch(unsigned char action, const ActionData& d, bool pressed) {
    switch (action) {
    case 0: return 1;  // consume only: a binding's "do nothing"
    case 1: amlib::ReinjectButtons(d[1], d[0] != 0); return 1;
    case 2: ForEachKey(d, [down = d[0] != 0](std::uint8_t vk) { amlib::InjectKey(vk, down); }); return 1;
    case 5: if (pressed) presenter::DoubleClick(); return 1;
    case 6: Scroll(d); return 1;
    case 10: if (pressed) plat::ShellOpen(kComputerFolder); return 1;
    case 11: if (pressed) plat::ShellOpen(u"calc.exe"); return 1;
    case 12: if (pressed) plat::ShellToggleDesktop(); return 1;
    case 13: if (pressed) plat::ShellOpen(u"http://"); return 1;
    case 14: presenter::SpotlightOrLaser(pressed, d[0]); return 1;
    case 15: presenter::WheelFunction(pressed, d[0], d[1]); return 1;
    case 16: presenter::MoveFunction(pressed, d[0]); return 1;
    case 17: if (pressed) AM_ToggleHighlight(0, 0); return 1;
    case 18: if (!pressed) AM_ToggleSnap(d[0], 0); return 1;
    case 19: presenter::SlowDown(pressed, d[0]); return 1;
    case 20: if (pressed) AM_ToggleMag(d[0]); return 1;
    case 21: if (pressed) KeyChord(d); return 1;
    default: return 256;  // 3, 4, 7, 8, 9 and everything above 21
    }
}

// COM for the shell actions, for exactly this call. A thread whose COM is
// already in the other mode refuses the initialisation; it is then not
// uninitialised either, or the client's own COM would go.
struct ComForThisCall {
    ComForThisCall() : initialised(plat::ComInitialize()) {}
    ~ComForThisCall() {
        if (initialised) plat::ComUninitialize();
    }
    const bool initialised;
};

}  // namespace

extern "C" AMLIB_API int AMLIB_CALL AM_ExecuteAction(unsigned char action, unsigned char* data, int length,
                                                    int pressed) try {
    ComForThisCall com;
    try {
        return Dispatch(action, ActionData{data, length}, pressed != 0);
    } catch (...) {
        // Nothing an action throws crosses the exported boundary.
        return plat::Contained(1);
    }
} catch (...) {
    return plat::Contained(1);
}
