#include "devicelib/presenter/action_functions.h"

#include <atomic>
#include <cstdlib>

#include "devicelib/amlib.h"
#include "devicelib/core/inject.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/move_function.h"
#include "devicelib/core/scroll_producers.h"
#include "devicelib/presenter/overlays.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace presenter {
namespace {

// Pointer travel (in raw counts) that makes one step of the move function.
constexpr int kMoveUnit = 20;
// A hold longer than this shows the laser pointer instead of toggling the spotlight.
constexpr std::uint32_t kLaserHoldMs = 250;
constexpr std::uint32_t kLaserTimerId = 1;
constexpr std::uint32_t kDoubleClickGapMs = 20;

enum Direction : int { kUndecided = 0, kRight = 1, kLeft = 2, kDown = 3, kUp = 4 };

// The move function's accumulators: written by the action (on press and
// release) and by the step on the message-window thread.
struct MoveState {
    std::atomic<int> x{0};
    std::atomic<int> y{0};
    std::atomic<int> direction{kUndecided};
};
MoveState& Move() {
    static MoveState* m = new MoveState;  // read by the message-window thread until the process ends
    return *m;
}

// Raw motion may carry any 32-bit value (absolute reports too); the sums
// stay bounded, so neither they overflow nor one report taps without end.
int SaturatingAdd(int a, int b) {
    constexpr long long kLimit = 1LL << 16;  // at most a few thousand taps for one report
    long long sum = static_cast<long long>(a) + b;
    if (sum > kLimit) sum = kLimit;
    if (sum < -kLimit) sum = -kLimit;
    return static_cast<int>(sum);
}

void TapTimes(std::uint8_t key, int n) {
    for (int i = 0; i < n; ++i) amlib::TapKey(key);
}

// Whether the one-button spotlight/laser binding is held. The hold timer
// fires on the laser window's thread while the release runs on the matcher's:
// a timer that fires as the button goes up must not leave the laser showing.
std::atomic<bool> g_laserButtonHeld{false};

// Runs on the laser window's thread: the button is still held after the
// hold time, so the laser pointer shows until it is released.
void LaserHoldElapsed(plat::WindowHandle window, std::uint32_t id) {
    plat::KillWindowTimer(window, id);
    if (!g_laserButtonHeld.load()) return;
    AM_ToggleLaserPen(0, 1, 1);
    if (!g_laserButtonHeld.load()) AM_ToggleLaserPen(0, 0, 0);  // released meanwhile
}

}  // namespace

void WheelFunction(bool pressed, std::uint8_t mode, std::uint8_t reverse) {
    amlib::InputState& in = amlib::Input();
    if (pressed) {
        in.wheelLatch.store(0);
        in.wheelMode.store(mode);
        in.wheelReverse.store(reverse);
        return;
    }
    if (in.wheelLatch.load() == 0 && in.wheelMode.load() == 1) amlib::TapKey(amlib::kVkVolumeMute);
    in.wheelMode.store(0);
}

void MoveFunction(bool pressed, std::uint8_t mode) {
    MoveState& m = Move();
    amlib::InputState& in = amlib::Input();
    if (pressed) {
        amlib::SetMoveFunctionStep(MoveFunctionStep);
        m.direction.store(kUndecided);
        m.x.store(0);
        m.y.store(0);
        in.moveFunction.store(mode);
        return;
    }
    if (m.direction.load() == kUndecided && in.moveFunction.load() == 1) amlib::TapKey(amlib::kVkVolumeMute);
    m.direction.store(kUndecided);
    in.moveFunction.store(0);
}

void MoveFunctionStep(int dx, int dy) {
    MoveState& m = Move();
    const int mode = amlib::Input().moveFunction.load();
    if (mode == 0) return;
    int x = SaturatingAdd(m.x.load(), dx);
    int y = SaturatingAdd(m.y.load(), dy);
    if (m.direction.load() == kUndecided) {
        int d = kUndecided;
        if (std::abs(x) > std::abs(y)) {
            if (x > kMoveUnit) d = kRight;
            else if (x < -kMoveUnit) d = kLeft;
        } else {
            if (y > kMoveUnit) d = kDown;
            else if (y < -kMoveUnit) d = kUp;
        }
        m.x.store(x);
        m.y.store(y);
        m.direction.store(d);
        return;
    }
    if (mode == 1) {
        // Moving toward the user lowers the volume; exactly +20 is not yet a step.
        if (y > kMoveUnit) {
            const int n = y / kMoveUnit;
            y -= kMoveUnit * n;
            TapTimes(amlib::kVkVolumeDown, n);
        } else if (y <= -kMoveUnit) {
            const int n = -y / kMoveUnit;
            y += kMoveUnit * n;
            TapTimes(amlib::kVkVolumeUp, n);
        }
    } else if (mode == 2) {
        const int n = y / kMoveUnit;
        const int steps = x / kMoveUnit;
        y -= kMoveUnit * n;
        x -= kMoveUnit * steps;
        // Motion short of a whole step sends nothing and wakes nobody.
        if (n != 0) amlib::InjectWheel(-n);
        if (steps != 0) amlib::AddScrollSteps(steps);
    }
    m.x.store(x);
    m.y.store(y);
}

void SlowDown(bool pressed, std::uint8_t factorLessOne) {
    amlib::InputState& in = amlib::Input();
    if (!pressed) {
        in.slowdownActive.store(0);
        return;
    }
    in.slowdownDivisor.store(factorLessOne + 1);
    in.slowdownRemainderX.store(0);
    in.slowdownRemainderY.store(0);
    in.slowdownActive.store(1);
}

void SpotlightOrLaser(bool pressed, std::uint8_t passClicks) {
    g_laserButtonHeld.store(pressed);
    if (const plat::WindowHandle w = LaserWindow()) plat::KillWindowTimer(w, kLaserTimerId);
    if (pressed) {
        if (AM_IsSpotLightOn()) return;
        AM_ToggleSpotLight(0, 1);
        AM_ToggleLaserPen(0, 0, 0);  // makes the laser window on first use
        if (const plat::WindowHandle w = LaserWindow()) plat::SetWindowTimer(w, kLaserTimerId, kLaserHoldMs, LaserHoldElapsed);
        return;
    }
    if (AM_IsLaserPenOn()) {
        AM_ToggleLaserPen(0, 0, 0);
        return;
    }
    // Released within the hold time: a click.
    AM_ToggleLaserPen(0, 0, 0);
    AM_ToggleSpotLight(passClicks, 0);
}

void DoubleClick() {
    // The system swaps injected buttons as it swaps real ones: with swapped
    // buttons the primary button is the physical right one.
    const int button = plat::MouseButtonsSwapped() ? amlib::kButtonSecondary : amlib::kButtonPrimary;
    plat::RunDetached([button] {
        amlib::ReinjectButtons(button, true);
        plat::SleepMs(kDoubleClickGapMs);
        amlib::ReinjectButtons(button, false);
        plat::SleepMs(kDoubleClickGapMs);
        amlib::ReinjectButtons(button, true);
        plat::SleepMs(kDoubleClickGapMs);
        amlib::ReinjectButtons(button, false);
    });
}

}  // namespace presenter
