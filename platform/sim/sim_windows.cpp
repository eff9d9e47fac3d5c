// Simulated windows, message queues and timers.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/guarded.h"
#include "platform/sim/sim_state.h"

namespace sim {

namespace {
// Per-thread switch read by S(): while it is set, every simulated platform call made on that
// thread throws std::bad_alloc before touching any state, and other threads are unaffected.
thread_local bool t_platformCallsThrow = false;
}  // namespace

void SetPlatformCallsThrow(bool on) { t_platformCallsThrow = on; }

// The throw check comes before the static's first initialisation, so even the very first call on a
// throwing thread fails and creates no state.
SimState& S() {
    // Every simulated platform call reaches its state through here.
    if (t_platformCallsThrow) throw std::bad_alloc();
    // Never destroyed: detached threads of the library may still wait on it at exit.
    static SimState& state = *new SimState;
    return state;
}

// Only ASCII a to z are raised, and every other unit passes through unchanged, so u"Edit_é"
// becomes u"EDIT_é"; class names are compared and keyed through this fold.
std::u16string FoldCase(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

namespace {

// Style given to every window that CreateHiddenWindow makes; the simulation only stores it.
constexpr std::uint32_t kOverlappedWindow = 0x00CF0000;

// Earliest due timer of a window; caller holds the lock.
SimTimer* EarliestTimer(SimWindow& w, std::uint32_t* id) {
    SimTimer* best = nullptr;
    for (auto& [tid, t] : w.timers) {
        // The strict less-than keeps the first of equal due times in the map's order; with no
        // timers the result is null and *id is left as the caller set it.
        if (!best || t.dueMs < best->dueMs) {
            best = &t;
            *id = tid;
        }
    }
    return best;
}

// The message lives in a shared_ptr held by both the sender's queue entry and this waiter, so a
// pump that finishes after the wait has timed out still writes into live memory.
bool SendAndWait(plat::WindowHandle window, plat::WindowMessage msg, std::vector<std::uint8_t> payload,
                 unsigned timeoutMs) {
    SimState& s = S();
    auto sent = std::make_shared<SentMessage>();
    sent->msg = msg;
    sent->payload = std::move(payload);
    // lParam points into the payload that the shared message owns, so the receiving proc reads
    // bytes that stay valid as long as the message does; an empty payload leaves the caller's
    // lParam.
    if (!sent->payload.empty()) sent->msg.lParam = reinterpret_cast<std::intptr_t>(sent->payload.data());
    std::unique_lock<std::mutex> lock(s.m);
    auto it = s.windows.find(window);
    // An unknown window queues nothing and reports failure at once.
    if (it == s.windows.end()) return false;
    it->second.sent.push_back(sent);
    // Wakes the window's thread if it is blocked in GetWindowMessage.
    s.cv.notify_all();
    // A time-out returns false but leaves the message queued, so it may still be handled later.
    return s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return sent->done; });
}

}  // namespace

// Kind 0 counts as foreground and 1 as mouse, and any other value counts as keyboard. Installed
// counts only grow, while live counts fall again in DropHook.
plat::HookHandle AddHook(int kind, void (*proc)()) {
    std::lock_guard<std::mutex> lock(S().m);
    HookCounts& c = S().hooks;
    (kind == 0 ? c.foregroundInstalled : kind == 1 ? c.mouseInstalled : c.keyboardInstalled)++;
    (kind == 0 ? c.foregroundLive : kind == 1 ? c.mouseLive : c.keyboardLive)++;
    // Handles come from a counter that only grows, so a dropped handle is never handed out again.
    const plat::HookHandle h = S().nextHook++;
    S().liveHooks[h] = kind;
    if (proc) S().hookProcs[h] = proc;
    return h;
}

// An unknown or already dropped handle is ignored, so a second removal does not lower a live count
// twice; the kind stored by AddHook picks the counter.
void DropHook(plat::HookHandle h) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().liveHooks.find(h);
    if (it == S().liveHooks.end()) return;
    HookCounts& c = S().hooks;
    (it->second == 0 ? c.foregroundLive : it->second == 1 ? c.mouseLive : c.keyboardLive)--;
    S().liveHooks.erase(it);
    S().hookProcs.erase(h);
}

// ---- test API ----

void SetWindowsBuild(std::optional<std::u16string> build) {
    // Passing nullopt makes ReadWindowsBuild report that no build is known.
    std::lock_guard<std::mutex> lock(S().m);
    S().windowsBuild = std::move(build);
}

// Both sides are case-folded, and the first match in the map's order wins; 0 means no window has
// that class.
plat::WindowHandle FindWindowByClass(const std::u16string& className) {
    std::lock_guard<std::mutex> lock(S().m);
    const std::u16string key = FoldCase(className);
    for (auto& [h, w] : S().windows)
        if (FoldCase(w.className) == key) return h;
    return 0;
}

plat::WindowHandle WaitForWindowOfClass(const std::u16string& className, unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(S().m);
    plat::WindowHandle found = 0;
    const std::u16string key = FoldCase(className);
    // The predicate rescans every window on each wake-up and keeps the last match in map order; a
    // window that already exists ends the wait at once, and the deadline returns 0.
    S().cv.wait_until(lock, deadline, [&] {
        for (auto& [h, w] : S().windows)
            if (FoldCase(w.className) == key) found = h;
        return found != 0;
    });
    return found;
}

// An unknown window gives an empty string, the same as a window with an empty title.
std::u16string WindowTitle(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    return it == S().windows.end() ? std::u16string() : it->second.title;
}

bool WindowVisible(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    return it != S().windows.end() && it->second.visible;
}

// The returned log is a copy; later dispatches do not change it.
std::vector<LoggedMessage> DispatchedMessages(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    return it == S().windows.end() ? std::vector<LoggedMessage>() : it->second.dispatched;
}

// Global log of every successful PostWindowMessage on any window; getting a message does not
// remove it from here.
std::vector<LoggedMessage> PostedMessages() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().posted;
}

// Counts posts since start rather than messages still queued, so a count already reached returns
// true without waiting.
bool WaitForPostedCount(std::size_t count, unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(S().m);
    return S().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return S().posted.size() >= count; });
}

std::size_t PostedCount() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().posted.size();
}

bool DeliverDeviceChangeRecord(plat::WindowHandle window, std::uint32_t event, std::vector<std::uint8_t> record,
                               unsigned timeoutMs) {
    // The event travels in wParam, and lParam is replaced by the record's address when the record
    // is not empty.
    return SendAndWait(window, {window, plat::kMsgDeviceChange, event, 0}, std::move(record), timeoutMs);
}

bool DeliverDeviceInterfaceChange(plat::WindowHandle window, std::uint32_t event, const std::u16string& path,
                                  unsigned timeoutMs) {
    // Header (size, device type, reserved), class GUID, then the name.
    std::vector<std::uint8_t> rec(28 + (path.size() + 1) * 2, 0);
    // For a 10-unit path the record is 28 + 11 * 2 = 50 bytes, and 50 is stored as its size; bytes
    // 8 to 27 and the final two bytes stay zero.
    const std::uint32_t size = static_cast<std::uint32_t>(rec.size());
    const std::uint32_t type = plat::kDevTypDeviceInterface;
    std::memcpy(rec.data(), &size, 4);
    std::memcpy(rec.data() + 4, &type, 4);
    // Each UTF-16 unit is stored low byte first, so u'A' (0x0041) becomes 0x41 then 0x00.
    for (std::size_t i = 0; i < path.size(); ++i) {
        rec[28 + 2 * i] = static_cast<std::uint8_t>(path[i] & 0xFF);
        rec[28 + 2 * i + 1] = static_cast<std::uint8_t>(path[i] >> 8);
    }
    return DeliverDeviceChangeRecord(window, event, std::move(rec), timeoutMs);
}

std::vector<plat::WindowHandle> BroadcastPower(std::uint32_t pbt, unsigned timeoutMs) {
    // Sent to every top-level window at once, then waited for together, so a
    // window whose thread no longer pumps costs one time-out, not one each.
    SimState& s = S();
    // Each window's message is queued before any waiting starts, and all share one deadline.
    std::vector<std::pair<plat::WindowHandle, std::shared_ptr<SentMessage>>> sends;
    std::unique_lock<std::mutex> lock(s.m);
    for (auto& [h, w] : s.windows) {
        if (w.parent != 0 || !w.proc) continue;  // other applications' windows answer nothing we read
        auto sent = std::make_shared<SentMessage>();
        sent->msg = {h, plat::kMsgPowerBroadcast, pbt, 0};
        w.sent.push_back(sent);
        sends.emplace_back(h, sent);
    }
    s.cv.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // With no eligible windows the predicate is already true and the call returns an empty list at
    // once.
    s.cv.wait_until(lock, deadline, [&] {
        return std::all_of(sends.begin(), sends.end(), [](const auto& e) { return e.second->done; });
    });
    // Windows that missed the deadline keep their message queued and may still handle it later,
    // but they are left out of the result.
    std::vector<plat::WindowHandle> handled;
    for (const auto& [h, sent] : sends)
        if (sent->done) handled.push_back(h);
    return handled;
}

// One entry for each SetWindowTimer call on a known window, replacements included; killing a timer
// does not remove its entry.
std::vector<TimerSet> TimersSet() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().timersSet;
}

// Returns the target of the first registration even when that registration was refused; 0 after
// the time-out.
plat::WindowHandle WaitForRegisteredWindow(unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(S().m);
    S().cv.wait_until(lock, deadline, [] { return !S().rawInput.empty(); });
    return S().rawInput.empty() ? 0 : S().rawInput.front().target;
}

std::vector<RawInputRegistration> RawInputRegistrations() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().rawInput;
}

// The caller holds S().m through lock. An open gate returns at once; a closed one parks the
// thread, counted in gateHeld, with the lock released until OpenGate clears the flag.
void PassGateLocked(std::unique_lock<std::mutex>& lock, GatePoint point) {
    SimState& s = S();
    const int i = static_cast<int>(point);
    if (!s.gateClosed[i]) return;
    ++s.gateHeld[i];
    // Lets WaitUntilHeld see the raised count.
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return !s.gateClosed[i]; });
    --s.gateHeld[i];
}

// Closing affects only threads that reach the gate afterwards, and threads already past it are not
// stopped.
void CloseGate(GatePoint point) {
    std::lock_guard<std::mutex> lock(S().m);
    S().gateClosed[static_cast<int>(point)] = true;
}

// The flag changes under the lock, so no parked thread can miss it; notifying after the lock is
// dropped keeps woken threads from blocking straight away on the mutex.
void OpenGate(GatePoint point) {
    {
        std::lock_guard<std::mutex> lock(S().m);
        S().gateClosed[static_cast<int>(point)] = false;
    }
    S().cv.notify_all();
}

// True once at least count threads are parked at this gate at the same time.
bool WaitUntilHeld(GatePoint point, int count, unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(S().m);
    return S().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return S().gateHeld[static_cast<int>(point)] >= count; });
}

// Later registrations still get recorded but report refusal while this is set.
void FailRawInputRegistration(bool fail) {
    std::lock_guard<std::mutex> lock(S().m);
    S().failRawInput = fail;
}

std::vector<plat::WindowHandle> HidNotificationTargets() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().notificationTargets;
}

std::vector<std::u16string> ErrorBoxes() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().errorBoxes;
}

HookCounts Hooks() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().hooks;
}

// Net count of successful ComInitialize calls minus ComUninitialize calls.
int ComInitCount() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().comInit;
}

// A refused ComInitialize leaves the count as it was.
void SetComRefuses(bool refuses) {
    std::lock_guard<std::mutex> lock(S().m);
    S().comRefuses = refuses;
}

}  // namespace sim

namespace sim {

// The caller holds S().m. An unregistered class gives 0; otherwise the window records the creating
// thread, which GetWindowMessage uses to pump sent messages for all of that thread's windows.
plat::WindowHandle NewWindowLocked(const char16_t* className, const char16_t* title, const plat::Rect& r,
                                   std::uint32_t style, std::uint32_t exStyle) {
    auto cls = S().classes.find(FoldCase(className));
    if (cls == S().classes.end()) return 0;
    const plat::WindowHandle h = S().nextWindow;
    // Consecutive windows get handles 4 apart, so a window with handle h is followed by one with h
    // + 4.
    S().nextWindow += 4;
    SimWindow& w = S().windows[h];
    w.className = cls->second.name;  // the class keeps the spelling it was registered with
    w.title = title;
    w.proc = cls->second.proc;
    w.x = r.left, w.y = r.top, w.width = r.Width(), w.height = r.Height();
    w.style = style;
    w.exStyle = exStyle;
    w.processId = kThisProcess;
    w.threadId = CurrentThreadId();
    // Each new window gets a higher z than every earlier one.
    w.z = S().nextZ++;
    // Wakes WaitForWindowOfClass so it can see the new window.
    S().cv.notify_all();
    return h;
}

}  // namespace sim

namespace plat {

using sim::S;

bool ReadWindowsBuild(std::u16string& out) {
    std::lock_guard<std::mutex> lock(S().m);
    // Without a build set, out is left untouched.
    if (!S().windowsBuild) return false;
    out = *S().windowsBuild;
    return true;
}

bool RegisterWindowClass(const char16_t* className, WindowProc proc) {
    std::lock_guard<std::mutex> lock(S().m);
    // A name that folds to an existing class is refused, and the first registration's spelling and
    // proc stay.
    return S().classes.emplace(sim::FoldCase(className), sim::SimClass{className, proc}).second;
}

WindowHandle CreateHiddenWindow(const char16_t* className, const char16_t* title, int x, int y, int width,
                                int height) {
    std::lock_guard<std::mutex> lock(S().m);
    // The position and size become a rectangle running from (x, y) to (x + width, y + height); an
    // unknown class gives 0.
    return sim::NewWindowLocked(className, title, {x, y, x + width, y + height}, sim::kOverlappedWindow, 0);
}

std::intptr_t DefaultWindowProc(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

bool GetWindowMessage(WindowHandle window, WindowMessage& out) {
    sim::SimState& s = S();
    std::unique_lock<std::mutex> lock(s.m);
    // taken is normally cleared by DispatchWindowMessage; clearing it here ends the dispatch state
    // of a message the caller got but never dispatched, and the notify wakes any thread waiting on
    // that state.
    if (auto it = s.windows.find(window); it != s.windows.end() && it->second.taken) {
        // The previous message was dropped without a dispatch.
        it->second.taken = false;
        s.cv.notify_all();
    }
    // The window is looked up again on each pass because the lock is dropped while procs run and
    // while waiting, and the window may be gone.
    for (;;) {
        auto it = s.windows.find(window);
        if (it == s.windows.end()) return false;
        sim::SimWindow& w = it->second;
        // Sent messages are handled inside the get, as the system does, for
        // every window of the thread, not only the one asked for.
        plat::WindowHandle target = window;
        // The window's own sent queue comes first; otherwise the first window in map order on the
        // same thread with a sent message is served.
        if (w.sent.empty()) {
            target = 0;
            for (auto& [h, other] : s.windows)
                if (other.threadId == w.threadId && !other.sent.empty()) {
                    target = h;
                    break;
                }
        }
        if (target) {
            sim::SimWindow& t = s.windows[target];
            auto sent = t.sent.front();
            t.sent.pop_front();
            WindowProc proc = t.proc;
            t.dispatched.push_back({target, sent->msg.message, sent->msg.wParam, sent->msg.lParam});
            // dispatching marks the window busy while its proc runs unlocked, so the proc can call
            // simulated platform functions that take the same mutex.
            ++t.dispatching;
            lock.unlock();
            const std::intptr_t result =
                proc ? proc(target, sent->msg.message, sent->msg.wParam, sent->msg.lParam) : 0;
            lock.lock();
            // result and done are set under the lock before the notify, so a waiting sender's
            // predicate sees both together.
            sent->result = result;
            sent->done = true;
            // The proc may have removed the window, so it is found again before the count is
            // lowered.
            if (auto again = s.windows.find(target); again != s.windows.end()) --again->second.dispatching;
            s.cv.notify_all();
            // Every sent message waiting for the thread is handled before any posted message is
            // returned.
            continue;
        }
        if (!w.posted.empty()) {
            out = w.posted.front();
            w.posted.pop_front();
            // A quit message is taken off the queue and ends the pump with false, without marking
            // the window as taken.
            if (out.message == kMsgQuit) return false;
            w.taken = true;
            return true;
        }
        // Input comes after every posted message that waits, before timers.
        if (!w.input.empty()) {
            out = w.input.front();
            w.input.pop_front();
            w.taken = true;
            return true;
        }
        // NowMs reads the calling thread's clock, including its fast-sleep offset and tick
        // rounding.
        const std::uint64_t now = NowMs();
        std::uint32_t id = 0;
        sim::SimTimer* t = sim::EarliestTimer(w, &id);
        if (t && t->dueMs <= now) {
            // The next due time counts from now, not from the old due time, so a late pump yields
            // one timer message and no backlog: a period of 100 due at 1000 and pumped at 1250 is
            // next due at 1350.
            t->dueMs = now + t->periodMs;
            // lParam carries the timer's proc, which DispatchWindowMessage calls in place of the
            // window proc when it is not null.
            out = {window, kMsgTimer, id, reinterpret_cast<std::intptr_t>(t->proc)};
            w.taken = true;
            return true;
        }
        // Any notify, such as a post, a send or a new timer, ends the wait early, and the loop
        // checks everything again.
        if (t)
            s.cv.wait_for(lock, std::chrono::milliseconds(t->dueMs - now));
        else
            s.cv.wait(lock);
    }
}

// A message for an unknown window is neither logged nor handled. Logging, clearing taken and
// raising dispatching happen under one hold of the lock, and the proc then runs unlocked.
void DispatchWindowMessage(const WindowMessage& msg) {
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().m);
        auto it = S().windows.find(msg.window);
        if (it == S().windows.end()) return;
        it->second.dispatched.push_back({msg.window, msg.message, msg.wParam, msg.lParam});
        // Taken becomes dispatching under one hold of the lock: no gap.
        it->second.taken = false;
        ++it->second.dispatching;
        proc = it->second.proc;
    }
    // Only timer procs run inside Guarded; a window proc is called directly.
    if (msg.message == kMsgTimer && msg.lParam)
        Guarded([&] { reinterpret_cast<TimerProc>(msg.lParam)(msg.window, static_cast<std::uint32_t>(msg.wParam)); });
    else if (proc)
        proc(msg.window, msg.message, msg.wParam, msg.lParam);
    std::lock_guard<std::mutex> lock(S().m);
    // A raw-input handle is released once its message has been handled.
    if (msg.message == kMsgInput) S().rawBlocks.erase(msg.lParam);
    auto it = S().windows.find(msg.window);
    // The window may have been removed while its proc ran.
    if (it != S().windows.end()) --it->second.dispatching;
    S().cv.notify_all();
}

bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return false;
    // A message goes both into the window's queue and into the global log; an unknown window gets
    // neither and reports false.
    it->second.posted.push_back({window, msg, wParam, lParam});
    S().posted.push_back({window, msg, wParam, lParam});
    S().cv.notify_all();
    return true;
}

void SetWindowTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms, TimerProc proc) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return;
    // Reusing an id replaces that timer and restarts its count from now; a period of 0 is due at
    // every pump.
    it->second.timers[id] = {ms, NowMs() + ms, proc};
    // Each call on a known window is logged; an unknown window is ignored and not logged.
    S().timersSet.push_back({window, id, ms});
    S().cv.notify_all();
}

void KillWindowTimer(WindowHandle window, std::uint32_t id) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(window);
    // An unknown window or id is ignored.
    if (it != S().windows.end()) it->second.timers.erase(id);
}

bool RegisterRawInput(const RawInputUsage* entries, int count, WindowHandle target) {
    std::unique_lock<std::mutex> lock(S().m);
    // May block here on a closed gate, during which the lock is released.
    sim::PassGateLocked(lock, sim::GatePoint::RawInputRegistration);
    // A count of 0 or less is refused and records an empty usage list; std::max keeps a negative
    // count from building a reversed range.
    const bool accepted = !S().failRawInput && count > 0;
    S().rawInput.push_back({target, std::vector<RawInputUsage>(entries, entries + std::max(count, 0)), accepted});
    S().cv.notify_all();
    return accepted;
}

bool RegisterHidNotifications(WindowHandle target) {
    std::lock_guard<std::mutex> lock(S().m);
    // Always accepted, and repeated targets are each recorded.
    S().notificationTargets.push_back(target);
    return true;
}

void ShowErrorBox(const char16_t* text) {
    std::lock_guard<std::mutex> lock(S().m);
    // The text is recorded for the test API, and no box is shown.
    S().errorBoxes.emplace_back(text);
}

// Both removals share DropHook; the kind stored when the hook was added picks the live counter
// that falls.
void RemoveForegroundHook(HookHandle h) { sim::DropHook(h); }
void RemoveHook(HookHandle h) { sim::DropHook(h); }

bool ComInitialize() {
    std::lock_guard<std::mutex> lock(S().m);
    if (S().comRefuses) return false;
    ++S().comInit;
    return true;
}

void ComUninitialize() {
    std::lock_guard<std::mutex> lock(S().m);
    // The count falls on every call, whether or not a matching initialisation succeeded.
    --S().comInit;
}

}  // namespace plat
