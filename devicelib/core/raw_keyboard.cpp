/*
 * Keeps modifier state from raw keyboard blocks: the scan code is extended for E0/E1 keys and
 * looked up in a table of modifier scan codes, and the bit is set or cleared in the shared raw
 * modifier state. Each key-down or key-up then switches slow-down and, when a callback exists, is
 * reported as a key event record.
 */
#include "devicelib/core/raw_keyboard.h"

#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "platform/window_system.h"

namespace amlib {
namespace {

constexpr std::uint32_t kExtendedScan = 0xE000;

struct ScanModifier {
    std::uint32_t scan;
    int bit;
};
constexpr ScanModifier kScanModifiers[] = {
    {0x1D, kModLeftCtrl},  {0xE01D, kModRightCtrl}, {0x38, kModLeftAlt},   {0xE038, kModRightAlt},
    {0x2A, kModLeftShift}, {0x36, kModRightShift},  {0xE05B, kModLeftWin}, {0xE05C, kModRightWin},
};

}  // namespace

int ModifierOfScanCode(std::uint32_t scan) {
    for (const ScanModifier& m : kScanModifiers)
        if (m.scan == scan) return m.bit;
    return 0;
}

void HandleRawKeyboard(const plat::RawInputBlock& block) {
    const plat::RawKeyboard& k = block.keyboard;
    // Keys the library injected itself must not move its own modifier state.
    if (k.extraInfo == kInjectedInputMarker) return;
    std::uint32_t scan = k.makeCode;
    // The 0xE000 offset keeps right-hand keys apart from left-hand ones: right Ctrl arrives as
    // 0x1D with E0 and becomes 0xE01D, matching its own table entry instead of left Ctrl.
    if (k.flags & (plat::kRawKeyE0 | plat::kRawKeyE1)) scan += kExtendedScan;

    bool press = false;
    switch (k.message) {
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown: press = true; break;
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp: press = false; break;
    // Any other message returns here, before the modifier state or slow-down is touched.
    default: return;
    }

    InputState& s = Input();
    int state = s.rawModifiers.load(std::memory_order_relaxed);
    if (const int bit = ModifierOfScanCode(scan)) {
        state = press ? (state | bit) : (state & ~bit);
        s.rawModifiers.store(state, std::memory_order_relaxed);
    }
    // Slow-down is switched on every key, modifier or not, with the state as it stands after this
    // key.
    SwitchSlowdown(state, /*folded=*/false);

    if (!HasCallback()) return;
    KeyEventRecord record{};
    // Only the low eight bits of the modifier state go into the record.
    record.modifiers = state & 0xFF;
    record.virtualKey = k.virtualKey;
    record.scanCode = static_cast<std::int32_t>(scan);
    record.keyDown = press ? 1 : 0;
    RaiseEvent(AM_EVENT_KEY, &record);
}

}  // namespace amlib
