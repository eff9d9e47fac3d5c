#include "devicelib/core/input_state.h"

#include "devicelib/core/library_state.h"

namespace amlib {

InputState& Input() {
    // Never destroyed: the hooks and the library's threads outlive static destructors.
    static InputState& state = *new InputState;
    return state;
}

std::u16string ForegroundClass() {
    InputState& s = Input();
    std::lock_guard<std::mutex> hold(s.foregroundLock);
    return s.foregroundClass;
}

void SetForegroundClass(const std::u16string& name) {
    InputState& s = Input();
    std::lock_guard<std::mutex> hold(s.foregroundLock);
    s.foregroundClass = name;
}

void SwitchSlowdown(int modifierState, bool folded) {
    InputState& s = Input();
    const int state = folded ? ((modifierState >> 4) | (modifierState & 0x0F)) : modifierState;
    const int combination = State().slowdownModifier.load(std::memory_order_relaxed);
    if (combination != 0 && combination == state) {
        if (!s.slowdownActive.load(std::memory_order_relaxed)) {
            s.slowdownRemainderX.store(0, std::memory_order_relaxed);
            s.slowdownRemainderY.store(0, std::memory_order_relaxed);
        }
        s.slowdownDivisor.store(State().slowdownFactor.load(std::memory_order_relaxed), std::memory_order_relaxed);
        s.slowdownActive.store(1, std::memory_order_relaxed);
    } else {
        s.slowdownActive.store(0, std::memory_order_relaxed);
    }
}

}  // namespace amlib
