// Simulated desktop windows: other applications' windows with classes,
// styles, parents, owners and processes; foreground and focus; the window
// functions of platform/window_system.h over them.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/sim/sim_state.h"
#include "platform/window_system.h"

namespace sim {
namespace {

// Windows created without an explicit thread share one per-process thread id, so focus (kept per
// thread) is shared too: process 3 gives 0x1000 + 12 = 0x100C.
std::uint32_t MainThreadOf(std::uint32_t processId) { return 0x1000 + processId * 4; }

// Caller holds S().m; null when the handle is unknown, for instance after DestroyWindow erased it.
SimWindow* Find(plat::WindowHandle h) {
    auto it = S().windows.find(h);
    return it == S().windows.end() ? nullptr : &it->second;
}

// A window counts as a child only with both the child style and a nonzero parent; CreateWindow
// refuses the child style without a parent.
bool IsChild(const SimWindow& w) { return (w.style & plat::kStyleChild) && w.parent; }

// Screen rectangle of the window and of its client area; caller holds the lock.
plat::Rect ScreenRectLocked(const SimWindow& w);

plat::Point ClientOriginLocked(const SimWindow& w) {
    const plat::Rect r = ScreenRectLocked(w);
    return {r.left + w.clientInsets.left, r.top + w.clientInsets.top};
}

// Child coordinates are relative to the parent's client origin, resolved recursively up the parent
// chain: parent at (100,50) with insets left 8 and top 30, child at x=10, y=5, 20x10 gives
// (118,85)-(138,95). A child whose parent is gone is placed as if at the screen origin.
plat::Rect ScreenRectLocked(const SimWindow& w) {
    plat::Point origin;
    if (IsChild(w))
        if (const SimWindow* p = Find(w.parent)) origin = ClientOriginLocked(*p);
    return {origin.x + w.x, origin.y + w.y, origin.x + w.x + w.width, origin.y + w.y + w.height};
}

// Follows only parent links of child windows, never owners; returns 0 when the handle or a parent
// on the way no longer exists.
plat::WindowHandle RootLocked(plat::WindowHandle h) {
    for (const SimWindow* w = Find(h); w && IsChild(*w); w = Find(h)) h = w->parent;
    return Find(h) ? h : 0;
}

// Mirrors GetParent: a child gives its parent, a pop-up its owner, and an overlapped top-level
// window 0 even when it has an owner.
plat::WindowHandle GetParentLocked(const SimWindow& w) {
    if (IsChild(w)) return w.parent;
    if (w.style & plat::kStylePopup) return w.owner;
    return 0;
}

// Visible only when the window and every parent up to its top-level window are visible; a child
// whose parent chain is broken counts as hidden.
bool VisibleLocked(plat::WindowHandle h) {
    for (const SimWindow* w = Find(h); w; w = IsChild(*w) ? Find(w->parent) : nullptr) {
        if (!w->visible) return false;
        if (!IsChild(*w)) return true;
    }
    return false;
}

// Children of `parent` from the top of their stack: creation order.
std::vector<plat::WindowHandle> ChildrenLocked(plat::WindowHandle parent) {
    // Sorted by z ascending; RaiseLocked is applied only to top-level windows, so among siblings
    // the lower z means created earlier.
    std::vector<std::pair<std::uint64_t, plat::WindowHandle>> found;
    for (auto& [h, w] : S().windows)
        if (IsChild(w) && w.parent == parent) found.push_back({w.z, h});
    std::sort(found.begin(), found.end());
    std::vector<plat::WindowHandle> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Depth-first pre-order: each child is followed by its whole subtree before the next sibling.
void DescendantsLocked(plat::WindowHandle parent, std::vector<plat::WindowHandle>& out) {
    for (plat::WindowHandle c : ChildrenLocked(parent)) {
        out.push_back(c);
        DescendantsLocked(c, out);
    }
}

// Only the layered and transparent styles together make a window transparent to hit-testing;
// either one alone does not.
bool ClickThrough(const SimWindow& w) {
    constexpr std::uint32_t both = plat::kExStyleLayered | plat::kExStyleTransparent;
    return (w.exStyle & both) == both;
}

// A fresh z is above every z handed out so far; WindowAtPoint treats the higher z as the higher
// window.
void RaiseLocked(plat::WindowHandle top) {
    if (SimWindow* w = Find(top)) w->z = S().nextZ++;
}

// True only when `ancestor` is reached through child-to-parent links; `ancestor` itself does not
// count.
bool IsDescendantLocked(plat::WindowHandle ancestor, plat::WindowHandle h) {
    for (const SimWindow* w = Find(h); w && IsChild(*w); w = Find(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

// Foreground hooks run after the lock is released, most recent first.
std::vector<plat::ForegroundHookProc> ForegroundProcsLocked() {
    // Walks hookProcs in reverse, keeping the handles whose liveHooks entry is zero, and casts
    // each stored procedure back to its foreground-hook type.
    std::vector<plat::ForegroundHookProc> procs;
    for (auto it = S().hookProcs.rbegin(); it != S().hookProcs.rend(); ++it)
        if (S().liveHooks[it->first] == 0) procs.push_back(reinterpret_cast<plat::ForegroundHookProc>(it->second));
    return procs;
}

}  // namespace

// Each thread draws its id once, on first call, from 0x800000 in steps of 4 (0x800000, 0x800004,
// …); SendWindowMessage compares it with a window's threadId to choose a direct call.
std::uint32_t CurrentThreadId() {
    static std::atomic<std::uint32_t> next{0x800000};
    thread_local const std::uint32_t id = next.fetch_add(4);
    return id;
}

// Replaces any earlier entry of the same id; `openable` decides whether ProcessImagePath answers
// for it.
void AddProcess(std::uint32_t processId, const std::u16string& imagePath, bool openable) {
    std::lock_guard<std::mutex> lock(S().m);
    S().processes[processId] = {imagePath, openable};
}

plat::WindowHandle CreateWindow(const WindowSpec& spec) {
    std::lock_guard<std::mutex> lock(S().m);
    SimState& s = S();
    plat::WindowHandle parent = 0, owner = spec.owner;
    if (spec.parent) {
        // An unknown parent makes the creation fail with 0.
        if (!Find(spec.parent)) return 0;
        // Without the child style the "parent" becomes the owner, as CreateWindowEx does it.
        if (spec.style & plat::kStyleChild)
            parent = spec.parent;
        else
            owner = RootLocked(spec.parent);
    }
    // Owners are always top-level: an owner given as a child becomes its root, and an unknown
    // owner becomes 0.
    if (owner) owner = RootLocked(owner);
    if ((spec.style & plat::kStyleChild) && !parent) return 0;
    std::uint32_t pid = spec.processId;
    // The process is inherited from the parent or owner; Find cannot be null here, as the parent
    // was checked and RootLocked only returns known handles.
    if (!pid && (parent || owner)) pid = Find(parent ? parent : owner)->processId;
    if (!pid) pid = kThisProcess;

    // Handles step by 4 and are never handed out again, so a destroyed window's handle stays
    // unknown.
    const plat::WindowHandle h = s.nextWindow;
    s.nextWindow += 4;
    SimWindow& w = s.windows[h];
    w.className = spec.className;
    w.title = spec.title;
    w.x = spec.rect.left, w.y = spec.rect.top, w.width = spec.rect.Width(), w.height = spec.rect.Height();
    // Visibility is kept outside `style`; WindowStyle puts the visible bit back when asked.
    w.style = spec.style & ~plat::kStyleVisible;
    w.visible = (spec.style & plat::kStyleVisible) != 0;
    w.exStyle = spec.exStyle;
    w.parent = parent;
    // Child windows have no owner, even when one was given.
    w.owner = parent ? 0 : owner;
    w.clientInsets = spec.clientInsets;
    w.processId = pid;
    w.threadId = spec.threadId ? spec.threadId : MainThreadOf(pid);
    w.z = s.nextZ++;
    // Wakes threads waiting on S().cv, such as WaitUntilIdle, so they re-check the windows.
    s.cv.notify_all();
    return h;
}

void DestroyWindow(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    SimState& s = S();
    // The list grows while it is walked, hence the index loop: each doomed window adds its
    // descendants and the top-level windows it owns, whose subtrees follow in later rounds. A
    // window can appear twice; erasing it again does nothing.
    std::vector<plat::WindowHandle> doomed{window};
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        DescendantsLocked(doomed[i], doomed);
        for (auto& [h, w] : s.windows)
            if (!IsChild(w) && w.owner == doomed[i]) doomed.push_back(h);
    }
    for (plat::WindowHandle h : doomed) {
        s.windows.erase(h);
        // Foreground and every thread's focus are cleared when they point at a destroyed window.
        if (s.foreground == h) s.foreground = 0;
        for (auto& [thread, focus] : s.focusByThread)
            if (focus == h) focus = 0;
    }
    s.cv.notify_all();
}

void SetWindowVisible(plat::WindowHandle window, bool visible) {
    std::lock_guard<std::mutex> lock(S().m);
    if (SimWindow* w = Find(window)) w->visible = visible;
}

void SetWindowStyles(plat::WindowHandle window, std::uint32_t style, std::uint32_t exStyle) {
    std::lock_guard<std::mutex> lock(S().m);
    if (SimWindow* w = Find(window)) {
        // The child bit cannot change after creation here.
        w->style = (style & ~(plat::kStyleVisible | plat::kStyleChild)) | (w->style & plat::kStyleChild);
        // Visibility follows the visible bit of `style`, so passing styles without it hides the
        // window.
        w->visible = (style & plat::kStyleVisible) != 0;
        w->exStyle = exStyle;
    }
}

void SetWindowRect(plat::WindowHandle window, const plat::Rect& rect) {
    std::lock_guard<std::mutex> lock(S().m);
    // For a child the rectangle is in the parent's client coordinates, as ScreenRectLocked reads x
    // and y.
    if (SimWindow* w = Find(window)) w->x = rect.left, w->y = rect.top, w->width = rect.Width(), w->height = rect.Height();
}

void SetScrollBar(plat::WindowHandle window, plat::ScrollBar bar, const plat::ScrollBarState& state) {
    std::lock_guard<std::mutex> lock(S().m);
    // ReadScrollBar reports the stored state only when the bar is present by style or class.
    if (SimWindow* w = Find(window)) w->scrollBars[static_cast<int>(bar)] = state;
}

void SetResponder(plat::WindowHandle window, Responder responder) {
    std::lock_guard<std::mutex> lock(S().m);
    // The responder answers sent messages for windows that have no window procedure, as
    // SendWindowMessage shows.
    if (SimWindow* w = Find(window)) w->responder = std::move(responder);
}

std::uint32_t WindowThreadId(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const SimWindow* w = Find(window);
    return w ? w->threadId : 0;
}

void SetForegroundWindow(plat::WindowHandle window) {
    std::vector<plat::ForegroundHookProc> procs;
    plat::WindowHandle root = 0;
    {
        std::lock_guard<std::mutex> lock(S().m);
        root = RootLocked(window);
        // An unknown window changes nothing and runs no hooks.
        if (!root) return;
        S().foreground = root;
        RaiseLocked(root);
        const std::uint32_t thread = Find(root)->threadId;
        plat::WindowHandle& focus = S().focusByThread[thread];
        // Focus moves to `window` unless `window` is the root and focus already lies in the root
        // or its subtree: with focus on child E of root R, foregrounding R keeps E, while
        // foregrounding a window whose focus is outside R's subtree sets focus to R.
        if (window != root || !(focus == root || IsDescendantLocked(root, focus))) focus = window;
        procs = ForegroundProcsLocked();
    }
    // Hooks receive the root, not the window asked for, and run without the lock so they may call
    // back into the simulation.
    for (auto proc : procs) proc(root);
}

void SetFocusWindow(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    // Focus is recorded for the window's own thread; unknown windows are ignored.
    if (const SimWindow* w = Find(window)) S().focusByThread[w->threadId] = window;
}

void ClearFocus(std::uint32_t threadId) {
    std::lock_guard<std::mutex> lock(S().m);
    S().focusByThread[threadId] = 0;
}

void FailGuiThreadInfo(bool fail) {
    std::lock_guard<std::mutex> lock(S().m);
    // Only FocusOfForegroundThread honours this; FocusByAttachingTo still answers.
    S().failGuiThreadInfo = fail;
}

std::vector<LoggedMessage> SentMessages() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().sentLog;
}

std::vector<LoggedMessage> PostedMessagesTo(plat::WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : S().posted)
        if (m.window == window) out.push_back(m);
    return out;
}

bool WaitUntilIdle(plat::WindowHandle window, unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(S().m);
    // The predicate runs again on each notification of S().cv, so whatever changes these queues or
    // flags has to notify it; true at once when the window is gone, false on time-out.
    return S().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const SimWindow* w = Find(window);
        return !w || (w->posted.empty() && w->input.empty() && w->sent.empty() && !w->taken && w->dispatching == 0);
    });
}

}  // namespace sim

namespace plat {

using sim::Find;
using sim::S;

WindowHandle ForegroundWindow() {
    std::lock_guard<std::mutex> lock(S().m);
    return Find(S().foreground) ? S().foreground : 0;
}

namespace {
// Caller holds the lock; 0 when the window is unknown, its thread has no focus recorded, or the
// recorded window no longer exists.
WindowHandle FocusOfThreadOf(WindowHandle window) {
    const sim::SimWindow* w = Find(window);
    if (!w) return 0;
    auto it = S().focusByThread.find(w->threadId);
    return it != S().focusByThread.end() && Find(it->second) ? it->second : 0;
}
}  // namespace

WindowHandle FocusOfForegroundThread() {
    std::lock_guard<std::mutex> lock(S().m);
    if (S().failGuiThreadInfo) return 0;
    return FocusOfThreadOf(S().foreground);
}

WindowHandle FocusByAttachingTo(WindowHandle foreground) {
    std::lock_guard<std::mutex> lock(S().m);
    return FocusOfThreadOf(foreground);
}

WindowHandle WindowAtPoint(Point screen) {
    std::lock_guard<std::mutex> lock(S().m);
    // Top-level windows from the top: topmost ones first, then by stacking.
    std::vector<std::pair<std::pair<bool, std::uint64_t>, WindowHandle>> tops;
    for (auto& [h, w] : S().windows)
        if (!sim::IsChild(w)) tops.push_back({{(w.exStyle & kExStyleTopmost) != 0, w.z}, h});
    // Sorting (topmost, z) in descending order puts every topmost window above all others, and the
    // higher z first within each group.
    std::sort(tops.rbegin(), tops.rend());
    for (auto& [key, h] : tops) {
        const sim::SimWindow& w = *Find(h);
        // Hidden and click-through top-level windows are skipped; disabled ones can still be hit.
        if (!w.visible || sim::ClickThrough(w) || !sim::ScreenRectLocked(w).Contains(screen)) continue;
        WindowHandle hit = h;
        // Descends one level per pass into the first child in creation order that is visible,
        // enabled, not click-through and contains the point, ending at the deepest such window.
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (WindowHandle c : sim::ChildrenLocked(hit)) {
                const sim::SimWindow& cw = *Find(c);
                if (!cw.visible || (cw.style & kStyleDisabled) || sim::ClickThrough(cw) ||
                    !sim::ScreenRectLocked(cw).Contains(screen))
                    continue;
                hit = c;
                deeper = true;
                break;
            }
        }
        return hit;
    }
    return 0;
}

bool WindowExists(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    return Find(window) != nullptr;
}

std::u16string WindowClassName(WindowHandle window, std::size_t bufferChars) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    if (!w || bufferChars == 0) return {};
    // Truncates as a buffer that needs room for a terminator: "Notepad" with 4 characters gives
    // "Not"; a buffer of 0 gives an empty string.
    return w->className.substr(0, bufferChars - 1);
}

std::u16string WindowText(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    return w ? w->title : std::u16string();
}

std::uint32_t WindowStyle(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    // The window's own visible bit only; WindowIsVisible also checks the parents.
    return w ? w->style | (w->visible ? kStyleVisible : 0) : 0;
}

std::uint32_t WindowExStyle(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    return w ? w->exStyle : 0;
}

bool WindowIsVisible(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    return sim::VisibleLocked(window);
}

WindowHandle ParentWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    return w ? sim::GetParentLocked(*w) : 0;
}

WindowHandle OwnerWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    // Children always report 0, as CreateWindow gives them no owner.
    return w && !sim::IsChild(*w) ? w->owner : 0;
}

WindowHandle RootWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    return sim::RootLocked(window);
}

WindowHandle RootOwnerWindow(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    if (!Find(window)) return 0;
    for (;;) {
        // Climbs through parents and pop-up owners by GetParentLocked, stopping at an overlapped
        // top-level window or at a link to a window that no longer exists.
        const WindowHandle up = sim::GetParentLocked(*Find(window));
        if (!up || !Find(up)) return window;
        window = up;
    }
}

std::vector<WindowHandle> ChildWindows(WindowHandle parent) {
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<WindowHandle> out;
    // All descendants depth-first, not only the direct children; empty for an unknown parent.
    if (Find(parent)) sim::DescendantsLocked(parent, out);
    return out;
}

std::uint32_t WindowProcessId(WindowHandle window) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    return w ? w->processId : 0;
}

bool ProcessImagePath(std::uint32_t processId, std::u16string& out) {
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().processes.find(processId);
    // A process that is unknown or not openable fails and leaves `out` untouched.
    if (it == S().processes.end() || !it->second.openable) return false;
    out = it->second.imagePath;
    return true;
}

bool WindowRect(WindowHandle window, Rect& screen) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    if (!w) return false;
    screen = sim::ScreenRectLocked(*w);
    return true;
}

bool ScreenToClient(WindowHandle window, Point& point) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    if (!w) return false;
    // Uses the client origin, so the conversion takes parents and client insets into account for
    // children as for top-level windows.
    const Point o = sim::ClientOriginLocked(*w);
    point = {point.x - o.x, point.y - o.y};
    return true;
}

bool ClientToScreen(WindowHandle window, Point& point) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    if (!w) return false;
    const Point o = sim::ClientOriginLocked(*w);
    point = {point.x + o.x, point.y + o.y};
    return true;
}

bool ReadScrollBar(WindowHandle window, ScrollBar bar, ScrollBarState& out) {
    std::lock_guard<std::mutex> lock(S().m);
    const sim::SimWindow* w = Find(window);
    if (!w) return false;
    bool present = false;
    switch (bar) {
    // Window scroll bars exist by the style bits; the control bar only for windows of the class
    // "ScrollBar", compared after lowering ASCII capitals.
    case ScrollBar::Horizontal: present = (w->style & kStyleHScroll) != 0; break;
    case ScrollBar::Vertical: present = (w->style & kStyleVScroll) != 0; break;
    case ScrollBar::Control: {
        std::u16string cls = w->className;
        for (char16_t& c : cls)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        present = cls == u"scrollbar";  // class names compare without case
        break;
    }
    }
    if (!present) return false;
    // A present bar without a stored state reads as a default ScrollBarState.
    out = w->scrollBars[static_cast<int>(bar)].value_or(ScrollBarState{});
    return true;
}

bool SendWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                       std::uint32_t timeoutMs, std::intptr_t* result) {
    sim::SimState& s = S();
    std::unique_lock<std::mutex> lock(s.m);
    sim::SimWindow* w = Find(window);
    if (!w) return false;
    // Logged before delivery, so a send that times out or finds no handler still appears in
    // SentMessages.
    s.sentLog.push_back({window, msg, wParam, lParam});
    std::intptr_t answer = 0;
    // Released before the call so the procedure can call back into the simulation without
    // deadlocking on S().m.
    if (w->proc && w->threadId == sim::CurrentThreadId()) {
        // A send within the window's own thread is a direct call.
        const WindowProc proc = w->proc;
        lock.unlock();
        answer = proc(window, msg, wParam, lParam);
    } else if (w->proc) {
        // Shared so the record stays valid for the window's thread even after this sender has
        // timed out and left; that thread sets `done` and `result` and notifies S().cv.
        auto sent = std::make_shared<sim::SentMessage>();
        sent->msg = {window, msg, wParam, lParam};
        w->sent.push_back(sent);
        s.cv.notify_all();
        if (!s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return sent->done; })) {
            // On time-out the message is taken out of the queue if still there, so it is not
            // handled later; `result` is left untouched.
            if (sim::SimWindow* still = Find(window)) std::erase(still->sent, sent);
            return false;
        }
        answer = sent->result;
    } else if (w->responder) {
        const sim::Responder responder = w->responder;
        lock.unlock();
        answer = responder(msg, wParam, lParam);
    }
    // With neither a procedure nor a responder the send still succeeds, answering 0.
    if (result) *result = answer;
    return true;
}

}  // namespace plat
