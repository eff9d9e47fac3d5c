#include "devicelib/core/raw_input.h"

#include "devicelib/core/library_state.h"
#include "devicelib/core/mouse_handler.h"
#include "devicelib/core/raw_keyboard.h"
#include "devicelib/core/report_decoder.h"
#include "devicelib/presenter/overlays.h"

namespace amlib {

void OnRawInput(std::intptr_t rawInputHandle) {
    plat::RawInputBlock block;
    if (plat::ReadRawInput(rawInputHandle, kRawInputBufferBytes, block) != plat::RawReadResult::Ok) return;
    DispatchRawBlock(block);
}

void DispatchRawBlock(const plat::RawInputBlock& block) {
    // The block as the system laid it out is what the client asked to see;
    // the pointer is valid for the call only.
    if (State().rawInputEvents.load(std::memory_order_relaxed) != 0 && HasCallback() && !block.bytes.empty())
        RaiseEvent(AM_EVENT_RAW_INPUT, const_cast<std::uint8_t*>(block.bytes.data()));
    switch (block.type) {
    case plat::RawInputType::Mouse:
        HandleRawMouse(block);
        presenter::OverlayInputStep(block.mouse);
        break;
    case plat::RawInputType::Keyboard:
        HandleRawKeyboard(block);
        break;
    case plat::RawInputType::Hid:
        DecodeVendorBlock(block);
        break;
    }
}

}  // namespace amlib
