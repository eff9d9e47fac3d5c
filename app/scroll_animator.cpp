/*
 * One worker thread waits on wake_ until the shared ScrollState needs a step or stop_ is set. It
 * then applies StepScroll under lock_, calls repaint_ unlocked, and pauses 10 ms. The wheel
 * methods only move the target under the lock and notify, leaving the animating to the thread.
 * SetRows and Reset change what the next step reads. Stop takes the thread out under the lock and
 * joins it outside, so Run can still take the lock to see stop_.
 */
#include "app/scroll_animator.h"

#include <chrono>

namespace tray {

namespace {
constexpr auto kStepInterval = std::chrono::milliseconds(10);
}

ScrollAnimator::ScrollAnimator(std::function<void()> repaint) : repaint_(std::move(repaint)) {}

// Joins the thread before the members it reads are destroyed.
ScrollAnimator::~ScrollAnimator() { Stop(); }

void ScrollAnimator::Start() {
    std::lock_guard<std::mutex> hold(lock_);
    // A second Start while running does nothing.
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void ScrollAnimator::Stop() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!thread_.joinable()) return;
        stop_ = true;
        ending = std::move(thread_);
    }
    wake_.notify_all();
    ending.join();
}

bool ScrollAnimator::Running() const {
    std::lock_guard<std::mutex> hold(lock_);
    return thread_.joinable();
}

void ScrollAnimator::SetRows(std::vector<int> heights) {
    std::lock_guard<std::mutex> hold(lock_);
    heights_ = std::move(heights);
}

void ScrollAnimator::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = {};
}

bool ScrollAnimator::WheelTowardUser(int clientHeight) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (RowsFit(heights_, state_.target, clientHeight)) return false;
        ++state_.target;
    }
    wake_.notify_all();
    return true;
}

bool ScrollAnimator::WheelAwayFromUser() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_.target <= 0) return false;
        --state_.target;
    }
    wake_.notify_all();
    return true;
}

ScrollState ScrollAnimator::Snapshot() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

std::uint64_t ScrollAnimator::Wakeups() const {
    std::lock_guard<std::mutex> hold(lock_);
    return wakeups_;
}

void ScrollAnimator::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // The predicate covers spurious wake-ups and notifications sent before the wait began.
        wake_.wait(hold, [this] { return stop_ || NeedsStep(state_); });
        if (stop_) return;
        ++wakeups_;
        const bool changed = StepScroll(state_, heights_);
        // Repainting without the lock lets the callback call Snapshot without deadlocking.
        hold.unlock();
        if (changed && repaint_) repaint_();
        hold.lock();
        // The pause between steps ends early only for a stop.
        wake_.wait_for(hold, kStepInterval, [this] { return stop_; });
    }
}

}  // namespace tray
