// The popup list's scroll animation on a thread of its own. The thread
// sleeps on a condition until there is something to animate (a scroll
// target away from the first shown row, or an offset to settle) or it is
// asked to stop; while it animates it takes one step every 10 ms. An idle
// list therefore causes no wake-ups.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/layout.h"

namespace tray {

class ScrollAnimator {
public:
    // `repaint` is called on the animation thread, with no lock held, after
    // each step that changed what the list shows.
    explicit ScrollAnimator(std::function<void()> repaint);
    ~ScrollAnimator();
    ScrollAnimator(const ScrollAnimator&) = delete;
    ScrollAnimator& operator=(const ScrollAnimator&) = delete;

    void Start();  // starts the thread unless it runs
    void Stop();   // asks the thread to end and joins it
    bool Running() const;

    // The heights of the shown rows, in order.
    void SetRows(std::vector<int> heights);
    // Back to the first row, nothing pending.
    void Reset();
    // One wheel step toward the user (later rows) or away from the user;
    // true when the target moved.
    bool WheelTowardUser(int clientHeight);
    bool WheelAwayFromUser();

    ScrollState Snapshot() const;
    // How often the thread woke up to work; for measuring idleness.
    std::uint64_t Wakeups() const;

private:
    void Run();

    std::function<void()> repaint_;
    mutable std::mutex lock_;  // guards everything below
    std::condition_variable wake_;
    ScrollState state_;
    std::vector<int> heights_;
    bool stop_ = false;
    std::uint64_t wakeups_ = 0;
    std::thread thread_;
};

}  // namespace tray
