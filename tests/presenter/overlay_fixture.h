// Drives the overlays as the raw-input dispatch does: the cursor is placed,
// then one raw mouse block goes through the overlay input step.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "devicelib/amlib.h"
#include "devicelib/presenter/overlays.h"
#include "platform/input.h"
#include "platform/sim/sim_model.h"
#include "platform/sim/sim_overlay.h"

namespace overlay_test {

inline bool WaitFor(const std::function<bool()>& done, unsigned ms = 5000) {
    const std::uint64_t end = plat::NowMs() + ms;
    while (!done()) {
        if (plat::NowMs() > end) return false;
        plat::SleepMs(1);
    }
    return true;
}

inline void Step(std::uint16_t buttonFlags, std::int16_t wheel = 0, bool moved = false) {
    plat::RawMouse m;
    m.buttonFlags = buttonFlags;
    m.buttonData = wheel;
    if (moved) m.lastX = 1;
    presenter::OverlayInputStep(m);
}

inline void MoveTo(plat::Point p) {
    plat::SetCursorPosition(p);
    Step(0, 0, true);
}

inline void Press(plat::Point p, std::uint16_t flags) {
    plat::SetCursorPosition(p);
    Step(flags);
}

// Windows whose title starts with the prefix, in creation order (the sim
// hands out rising handles).
inline std::vector<plat::WindowHandle> WindowsTitled(const std::u16string& prefix) {
    std::vector<plat::WindowHandle> out;
    for (plat::WindowHandle w : sim::StackingOrder())
        if (sim::WindowTitle(w).rfind(prefix, 0) == 0) out.push_back(w);
    std::sort(out.begin(), out.end());
    return out;
}

inline std::uint32_t PresentedPixel(plat::WindowHandle w, int x, int y) {
    const auto p = sim::LastPresented(w);
    if (!p || x < 0 || y < 0 || x >= p->pixels.width || y >= p->pixels.height) return 0xDEADBEEF;
    return p->pixels.At(x, y);
}

}  // namespace overlay_test
