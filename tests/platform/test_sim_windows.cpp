// Other applications' windows in the simulated desktop: family, focus, hit
// testing, classes, scroll bars, processes and messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/sim/sim_model.h"
#include "platform/window_system.h"
#include "tests/platform/pumped_window.h"

using plat::WindowHandle;

namespace {

// Zero for parent, owner or process means none. A failed creation is recorded with EXPECT rather
// than ASSERT so fixtures can keep building. The class name is narrowed char by char only for the
// failure message.
WindowHandle Make(const std::u16string& cls, std::uint32_t style, plat::Rect rect, WindowHandle parent = 0,
                  WindowHandle owner = 0, std::uint32_t pid = 0, std::uint32_t exStyle = 0) {
    sim::WindowSpec spec;
    spec.className = cls;
    spec.style = style;
    spec.exStyle = exStyle;
    spec.rect = rect;
    spec.parent = parent;
    spec.owner = owner;
    spec.processId = pid;
    const WindowHandle h = sim::CreateWindow(spec);
    EXPECT_NE(h, 0u) << "creating " << std::string(cls.begin(), cls.end());
    return h;
}

constexpr std::uint32_t kVisibleChild = plat::kStyleChild | plat::kStyleVisible;
constexpr std::uint32_t kVisibleFrame = plat::kStyleOverlappedWindow | plat::kStyleVisible;

// A frame of another application with an edit control inside a panel, a
// pop-up and an overlapped window owned by the frame.
struct Family {
    // Only the frame is given a process id (40). The other members pass 0 and, as the process test
    // below shows, take their process from their parent or owner.
    WindowHandle frame = Make(u"Frame", kVisibleFrame, {100, 100, 900, 700}, 0, 0, 40);
    WindowHandle panel = Make(u"Panel", kVisibleChild, {0, 0, 800, 600}, frame);
    WindowHandle edit = Make(u"Edit", kVisibleChild, {10, 10, 200, 40}, panel);
    // Passing 0 as parent and frame as owner makes this pop-up owned by the frame, not a child of
    // it.
    WindowHandle popup = Make(u"Popup", plat::kStylePopup | plat::kStyleVisible, {0, 0, 50, 50}, 0, frame);
    WindowHandle tool = Make(u"Tool", kVisibleFrame, {0, 0, 50, 50}, 0, frame);
    // Owned by a child control and created without the visible style. Ownership is expected to
    // resolve to the edit's top-level frame.
    WindowHandle ownedByChild = Make(u"Popup", plat::kStylePopup, {0, 0, 5, 5}, 0, edit);
};

struct FamilyCase {
    const char* name;
    friend void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }
    WindowHandle Family::*window;
    // For a window that is neither a child nor a pop-up, this field is expected to be null,
    // because GetParent returns nothing for it.
    WindowHandle Family::*parent;  // GetParent: parent of a child, owner of a pop-up
    WindowHandle Family::*owner;
    WindowHandle Family::*root;
    WindowHandle Family::*rootOwner;
};

// A null of the exact member-pointer type, so the brace-initialised cases below can say "no
// window" in any field.
WindowHandle Family::*const kNone = nullptr;

class WindowFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(WindowFamily, ParentOwnerRootAndRootOwner) {
    Family f;
    const FamilyCase& c = GetParam();
    // Maps a null member to handle 0, the answer each query gives when there is no such window.
    auto get = [&](WindowHandle Family::*m) { return m ? f.*m : WindowHandle{0}; };
    const WindowHandle w = f.*c.window;
    EXPECT_EQ(plat::ParentWindow(w), get(c.parent));
    EXPECT_EQ(plat::OwnerWindow(w), get(c.owner));
    EXPECT_EQ(plat::RootWindow(w), get(c.root));
    EXPECT_EQ(plat::RootOwnerWindow(w), get(c.rootOwner));
}

// RootWindow follows only parent links, so an owned window is its own root. RootOwnerWindow also
// follows owners, except for the owned overlapped tool window, which stays its own root owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowFamily,
    ::testing::Values(FamilyCase{"TopLevel", &Family::frame, kNone, kNone, &Family::frame, &Family::frame},
                      FamilyCase{"Child", &Family::panel, &Family::frame, kNone, &Family::frame, &Family::frame},
                      FamilyCase{"Grandchild", &Family::edit, &Family::panel, kNone, &Family::frame, &Family::frame},
                      FamilyCase{"OwnedPopup", &Family::popup, &Family::frame, &Family::frame, &Family::popup,
                                 &Family::frame},
                      // An owned window that is not a pop-up has no "parent".
                      FamilyCase{"OwnedOverlapped", &Family::tool, kNone, &Family::frame, &Family::tool,
                                 &Family::tool},
                      // Ownership goes to the top-level window of a child owner.
                      FamilyCase{"OwnedByAChild", &Family::ownedByChild, &Family::frame, &Family::frame,
                                 &Family::ownedByChild, &Family::frame}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowFamily, ParentWithoutChildStyleBecomesOwner) {
    const WindowHandle frame = Make(u"Frame", kVisibleFrame, {0, 0, 100, 100});
    const WindowHandle child = Make(u"Child", kVisibleChild, {0, 0, 10, 10}, frame);
    // The child goes in the parent argument, but the pop-up lacks the child style. It becomes
    // owned instead, and by the child's top-level frame. It is therefore its own root and absent
    // from the child's list.
    const WindowHandle popup = Make(u"Popup", plat::kStylePopup, {0, 0, 10, 10}, child);
    EXPECT_EQ(plat::OwnerWindow(popup), frame);
    EXPECT_EQ(plat::ParentWindow(popup), frame);
    EXPECT_EQ(plat::RootWindow(popup), popup);
    EXPECT_EQ(plat::ChildWindows(child), std::vector<WindowHandle>{});
}

TEST(WindowFamily, ChildWindowsListsDescendantsDepthFirstInCreationOrder) {
    const WindowHandle frame = Make(u"Frame", kVisibleFrame, {0, 0, 100, 100});
    const WindowHandle a = Make(u"A", kVisibleChild, {0, 0, 10, 10}, frame);
    const WindowHandle b = Make(u"B", kVisibleChild, {0, 0, 10, 10}, frame);
    const WindowHandle a1 = Make(u"A1", plat::kStyleChild, {0, 0, 10, 10}, a);
    const WindowHandle a2 = Make(u"A2", kVisibleChild, {0, 0, 10, 10}, a);
    const WindowHandle b1 = Make(u"B1", kVisibleChild, {0, 0, 10, 10}, b);
    // Each child is followed by its own subtree before the next sibling: a, a1, a2, then b, b1.
    // The invisible a1 is still listed.
    EXPECT_EQ(plat::ChildWindows(frame), (std::vector<WindowHandle>{a, a1, a2, b, b1}));
    EXPECT_EQ(plat::ChildWindows(a), (std::vector<WindowHandle>{a1, a2}));
}

TEST(WindowFamily, DestroyTakesDescendantsAndOwnedWindowsAndTheFocus) {
    Family f;
    sim::SetForegroundWindow(f.edit);
    // Setting the foreground to the edit makes the frame the foreground window, so destroying the
    // frame must clear both the foreground window and the focus. Destruction also reaches
    // ownedByChild, which hangs off the frame's grandchild.
    sim::DestroyWindow(f.frame);
    for (WindowHandle w : {f.frame, f.panel, f.edit, f.popup, f.tool, f.ownedByChild})
        EXPECT_FALSE(plat::WindowExists(w));
    EXPECT_EQ(plat::ForegroundWindow(), 0u);
    EXPECT_EQ(plat::FocusOfForegroundThread(), 0u);
    // A message posted to a destroyed window is refused.
    EXPECT_FALSE(plat::PostWindowMessage(f.edit, plat::kMsgHScroll, 0, 0));
}

TEST(Focus, FocusOfAChildInTheForegroundThread) {
    Family f;
    sim::SetForegroundWindow(f.frame);
    sim::SetFocusWindow(f.edit);
    EXPECT_EQ(plat::ForegroundWindow(), f.frame);
    EXPECT_EQ(plat::FocusOfForegroundThread(), f.edit);
    // Attaching to the frame's thread reads the same focus as the direct read of the foreground
    // thread.
    EXPECT_EQ(plat::FocusByAttachingTo(f.frame), f.edit);
}

TEST(Focus, ForegroundGoesToTheTopLevelWindowAndKeepsFocusInside) {
    Family f;
    // Asking for a child makes its top-level frame the foreground window, while the child takes
    // the focus.
    sim::SetForegroundWindow(f.edit);
    EXPECT_EQ(plat::ForegroundWindow(), f.frame);
    EXPECT_EQ(plat::FocusOfForegroundThread(), f.edit);
    // Bringing the frame forward again leaves the focus on its child.
    sim::SetForegroundWindow(f.frame);
    EXPECT_EQ(plat::FocusOfForegroundThread(), f.edit);
}

TEST(Focus, EachThreadHasItsOwnFocus) {
    Family f;
    // Process 77 is expected to get a thread of its own, separate from the frame's.
    const WindowHandle other = Make(u"Other", kVisibleFrame, {0, 0, 100, 100}, 0, 0, 77);
    const WindowHandle otherEdit = Make(u"Edit", kVisibleChild, {0, 0, 10, 10}, other);
    EXPECT_NE(sim::WindowThreadId(other), sim::WindowThreadId(f.frame));
    EXPECT_EQ(sim::WindowThreadId(otherEdit), sim::WindowThreadId(other));
    sim::SetForegroundWindow(f.frame);
    sim::SetFocusWindow(f.edit);
    // Focus is kept per thread. Setting it in a background thread leaves the foreground thread's
    // focus on f.edit until `other` is brought forward.
    sim::SetFocusWindow(otherEdit);  // focus in a background thread
    EXPECT_EQ(plat::FocusOfForegroundThread(), f.edit);
    sim::SetForegroundWindow(other);
    EXPECT_EQ(plat::FocusOfForegroundThread(), otherEdit);
}

TEST(Focus, NoFocusAndUnreadableThreadState) {
    Family f;
    sim::SetForegroundWindow(f.frame);
    sim::ClearFocus(sim::WindowThreadId(f.frame));
    EXPECT_EQ(plat::FocusOfForegroundThread(), 0u);
    EXPECT_EQ(plat::FocusByAttachingTo(f.frame), 0u);
    sim::SetFocusWindow(f.edit);
    // With thread info failing, the direct read returns 0, while attaching to the frame's thread
    // still finds the edit.
    sim::FailGuiThreadInfo(true);
    EXPECT_EQ(plat::FocusOfForegroundThread(), 0u);
    EXPECT_EQ(plat::FocusByAttachingTo(f.frame), f.edit) << "the attach fallback still reads it";
}

// The hook is handed a free function, so what it records lives in globals. They are never reset,
// so the count assertions below expect this test to be the only one that fires this hook.
std::atomic<WindowHandle> g_lastForeground{0};
std::atomic<int> g_foregroundCalls{0};
void RecordForeground(WindowHandle w) {
    g_lastForeground = w;
    ++g_foregroundCalls;
}

TEST(Focus, ForegroundHookSeesTheTopLevelWindowUntilRemoved) {
    Family f;
    const plat::HookHandle h = plat::InstallForegroundHook(RecordForeground);
    ASSERT_NE(h, 0u);
    sim::SetForegroundWindow(f.edit);
    // Although the edit was asked for, the hook reports the top-level frame, once.
    EXPECT_EQ(g_lastForeground.load(), f.frame);
    EXPECT_EQ(g_foregroundCalls.load(), 1);
    plat::RemoveForegroundHook(h);
    sim::SetForegroundWindow(f.tool);
    EXPECT_EQ(g_foregroundCalls.load(), 1);
    // After removal, further foreground changes are not reported, and the model counts no live
    // foreground hook.
    EXPECT_EQ(sim::Hooks().foregroundLive, 0);
}

// ---- hit testing ----

struct Desk {
    // Back and its full-size child cover 0..1000 by 0..800. Front is created later and overlaps
    // the right half of the top half, so it starts above Back.
    WindowHandle back = Make(u"Back", kVisibleFrame, {0, 0, 1000, 800});
    WindowHandle backChild = Make(u"BackChild", kVisibleChild, {0, 0, 1000, 800}, back);
    WindowHandle front = Make(u"Front", kVisibleFrame, {500, 0, 1000, 400});
    // Child rects are relative to Front's origin (500, 0). The children therefore sit at screen x
    // 500, 600, 700 and 750 in turn.
    WindowHandle hiddenChild = Make(u"Hidden", plat::kStyleChild, {0, 0, 100, 100}, front);
    WindowHandle disabledChild =
        Make(u"Disabled", kVisibleChild | plat::kStyleDisabled, {100, 0, 200, 100}, front);
    WindowHandle firstChild = Make(u"First", kVisibleChild, {200, 0, 300, 100}, front);
    WindowHandle secondChild = Make(u"Second", kVisibleChild, {250, 0, 350, 100}, front);  // below First
    // Relative to Second at screen x 750, this grandchild occupies screen 810..830 by 10..20.
    WindowHandle grandchild = Make(u"Grand", kVisibleChild, {60, 10, 80, 20}, secondChild);
    // Covers the whole desk and stays on top. Being both layered and transparent, it is passed
    // over by hit testing.
    WindowHandle clickThrough = Make(u"Spot", plat::kStylePopup | plat::kStyleVisible, {0, 0, 1000, 800}, 0, 0, 0,
                                     plat::kExStyleLayered | plat::kExStyleTransparent | plat::kExStyleTopmost);
    WindowHandle layeredOnly = Make(u"Shield", plat::kStylePopup | plat::kStyleVisible, {0, 600, 100, 700}, 0, 0,
                                    0, plat::kExStyleLayered);
};

struct HitCase {
    const char* name;
    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
    plat::Point point;
    WindowHandle Desk::*expected;
};

class WindowAtPoint : public ::testing::TestWithParam<HitCase> {};

TEST_P(WindowAtPoint, FindsTheDeepestVisibleEnabledWindow) {
    Desk d;
    const HitCase& c = GetParam();
    EXPECT_EQ(plat::WindowAtPoint(c.point), c.expected ? d.*c.expected : WindowHandle{0});
}

// (550, 50) is on the hidden child, so Front answers. (650, 50) is on the disabled child, which
// also gives Front. (770, 50) is where First and Second overlap, and First was created earlier.
// (815, 15) lands inside the grandchild.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowAtPoint,
    ::testing::Values(HitCase{"OnlyTheBackWindow", {100, 500}, &Desk::backChild},
                      HitCase{"NewerTopLevelIsOnTop", {900, 300}, &Desk::front},
                      HitCase{"HiddenChildIsPassedOver", {550, 50}, &Desk::front},
                      HitCase{"DisabledChildGivesItsParent", {650, 50}, &Desk::front},
                      HitCase{"EarlierSiblingIsOnTop", {770, 50}, &Desk::firstChild},
                      HitCase{"IntoAGrandchild", {815, 15}, &Desk::grandchild},
                      HitCase{"LayeredButNotTransparentCatches", {50, 650}, &Desk::layeredOnly},
                      HitCase{"OffEveryWindow", {1500, 900}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowAtPoint, ForegroundRaisesAndTopmostStaysAbove) {
    Desk d;
    // Bringing Back forward puts it above Front, so (900, 300) now reaches Back's child.
    sim::SetForegroundWindow(d.back);
    EXPECT_EQ(plat::WindowAtPoint({900, 300}), d.backChild);
    // Styles are replaced, not merged: dropping the transparent flag while keeping topmost and
    // layered makes the spot window catch clicks.
    sim::SetWindowStyles(d.clickThrough, plat::kStylePopup | plat::kStyleVisible,
                         plat::kExStyleTopmost | plat::kExStyleLayered);
    EXPECT_EQ(plat::WindowAtPoint({900, 300}), d.clickThrough) << "topmost above the foreground window";
    sim::SetWindowVisible(d.clickThrough, false);
    EXPECT_EQ(plat::WindowAtPoint({900, 300}), d.backChild);
}

// ---- what a window is ----

TEST(WindowFacts, VisibilityNeedsEveryAncestorVisible) {
    Family f;
    EXPECT_TRUE(plat::WindowIsVisible(f.edit));
    sim::SetWindowVisible(f.panel, false);
    // The edit's own style is unchanged, but a hidden parent panel makes it invisible.
    EXPECT_FALSE(plat::WindowIsVisible(f.edit));
    EXPECT_TRUE(plat::WindowStyle(f.edit) & plat::kStyleVisible) << "its own style still says visible";
    EXPECT_TRUE(plat::WindowIsVisible(f.frame));
}

TEST(WindowFacts, ClassNameIsCutToTheBuffer) {
    const WindowHandle w = Make(u"MozillaWindowClass", kVisibleFrame, {0, 0, 10, 10});
    EXPECT_EQ(plat::WindowClassName(w), u"MozillaWindowClass");
    // The count includes room for a terminator. A buffer of 8 yields the first seven characters, 1
    // yields an empty name, and a handle that names no window also yields an empty name.
    EXPECT_EQ(plat::WindowClassName(w, 8), u"Mozilla");
    EXPECT_EQ(plat::WindowClassName(w, 1), u"");
    EXPECT_EQ(plat::WindowClassName(w + 1000), u"");
}

TEST(WindowFacts, StylesAndTitle) {
    sim::WindowSpec spec;
    spec.className = u"ScrollBar";
    spec.title = u"bar";
    spec.style = plat::kStyleVisible;
    spec.exStyle = plat::kExStyleToolWindow;
    const WindowHandle w = sim::CreateWindow(spec);
    EXPECT_EQ(plat::WindowText(w), u"bar");
    EXPECT_EQ(plat::WindowStyle(w), plat::kStyleVisible);
    EXPECT_EQ(plat::WindowExStyle(w), plat::kExStyleToolWindow);
    // Both style words are overwritten, so the visible flag and the tool-window extended style are
    // both gone.
    sim::SetWindowStyles(w, plat::kStyleScrollBarVertical, 0);
    EXPECT_EQ(plat::WindowStyle(w), plat::kStyleScrollBarVertical);
    EXPECT_FALSE(plat::WindowIsVisible(w));
}

struct ScrollCase {
    const char* name;
    friend void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }
    std::u16string cls;
    std::uint32_t style;
    plat::ScrollBar bar;
    bool present;
};

class ScrollBars : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollBars, PresentOnlyWhereTheWindowHasOne) {
    const ScrollCase& c = GetParam();
    const WindowHandle w = Make(c.cls, c.style | plat::kStyleVisible, {0, 0, 100, 100});
    // Only max 200, page 50 and pos 30 are read back below.
    const plat::ScrollBarState state{0, 200, 50, 30, 30};
    sim::SetScrollBar(w, c.bar, state);
    plat::ScrollBarState read;
    ASSERT_EQ(plat::ReadScrollBar(w, c.bar, read), c.present);
    if (c.present) {
        EXPECT_EQ(read.max, 200);
        EXPECT_EQ(read.page, 50u);
        EXPECT_EQ(read.pos, 30);
    }
}

// The horizontal and vertical bars exist only with the matching style bit. The control bar exists
// only for the ScrollBar class, compared without case. A class that merely contains the word does
// not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBars,
    ::testing::Values(ScrollCase{"OwnHorizontal", u"Grid", plat::kStyleHScroll, plat::ScrollBar::Horizontal, true},
                      ScrollCase{"NoHorizontalStyle", u"Grid", plat::kStyleVScroll, plat::ScrollBar::Horizontal,
                                 false},
                      ScrollCase{"OwnVertical", u"Grid", plat::kStyleVScroll, plat::ScrollBar::Vertical, true},
                      ScrollCase{"Control", u"ScrollBar", 0, plat::ScrollBar::Control, true},
                      ScrollCase{"ControlClassIgnoresCase", u"SCROLLBAR", 0, plat::ScrollBar::Control, true},
                      ScrollCase{"OtherControlIsNoScrollBar", u"NUIScrollbar", 0, plat::ScrollBar::Control,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowFacts, ProcessIdsAndImagePaths) {
    sim::AddProcess(40, u"C:\\Apps\\editor.exe");
    // The image path of process 41, registered with false, cannot be read, and neither can that of
    // process 42, which was never added.
    sim::AddProcess(41, u"C:\\Windows\\System32\\guard.exe", false);
    Family f;
    EXPECT_EQ(plat::WindowProcessId(f.frame), 40u);
    EXPECT_EQ(plat::WindowProcessId(f.edit), 40u) << "children belong to their parent's process";
    EXPECT_EQ(plat::WindowProcessId(f.popup), 40u) << "owned windows to their owner's";
    std::u16string path;
    EXPECT_TRUE(plat::ProcessImagePath(40, path));
    EXPECT_EQ(path, u"C:\\Apps\\editor.exe");
    EXPECT_FALSE(plat::ProcessImagePath(41, path));
    EXPECT_FALSE(plat::ProcessImagePath(42, path));
}

TEST(WindowFacts, HostedChildOfAnotherProcess) {
    const WindowHandle frame = Make(u"Frame", kVisibleFrame, {0, 0, 100, 100}, 0, 0, 50);
    const WindowHandle hosted = Make(u"Hosted", kVisibleChild, {0, 0, 10, 10}, frame, 0, 51);
    // An explicit process id on a child overrides its parent's, yet the root still follows the
    // parent link across processes.
    EXPECT_EQ(plat::WindowProcessId(hosted), 51u);
    EXPECT_EQ(plat::RootWindow(hosted), frame);
}

TEST(WindowGeometry, ChildrenSitInTheirParentsClientArea) {
    sim::WindowSpec spec;
    spec.className = u"Frame";
    spec.style = kVisibleFrame;
    spec.rect = {100, 50, 500, 450};
    // Insets are left 8 and top 30, so the client origin is (108, 80). The child at (20, 10)
    // therefore sits at screen (128, 90).
    spec.clientInsets = {8, 30, 8, 8};
    const WindowHandle frame = sim::CreateWindow(spec);
    const WindowHandle child = Make(u"Child", kVisibleChild, {20, 10, 120, 60}, frame);
    plat::Rect r;
    ASSERT_TRUE(plat::WindowRect(child, r));
    EXPECT_EQ(r, (plat::Rect{128, 90, 228, 140}));
    plat::Point p{130, 95};
    ASSERT_TRUE(plat::ScreenToClient(child, p));
    // (130, 95) minus the child's origin (128, 90) gives (2, 5). ClientToScreen reverses it
    // exactly.
    EXPECT_EQ(p, (plat::Point{2, 5}));
    ASSERT_TRUE(plat::ClientToScreen(child, p));
    EXPECT_EQ(p, (plat::Point{130, 95}));
    // Moving the frame moves the child with it.
    sim::SetWindowRect(frame, {0, 0, 400, 400});
    ASSERT_TRUE(plat::WindowRect(child, r));
    // With the frame at (0, 0), the client origin is (8, 30), and the child follows to (28, 40).
    EXPECT_EQ(r, (plat::Rect{28, 40, 128, 90}));
    EXPECT_FALSE(plat::WindowRect(child + 1000, r));
}

// ---- messages ----

TEST(Messages, PostsToAnyWindowAreLoggedInOrder) {
    Family f;
    ASSERT_TRUE(plat::PostWindowMessage(f.edit, plat::kMsgHScroll, plat::kScrollLineRight, 0));
    // 120 shifted by 16 places the wheel amount in the high word of wParam.
    ASSERT_TRUE(plat::PostWindowMessage(f.frame, plat::kMsgMouseHWheel, 120u << 16, 0));
    ASSERT_TRUE(plat::PostWindowMessage(f.edit, plat::kMsgHScroll, plat::kScrollEnd, 0));
    // Posts are logged per target window in posting order.
    const auto toEdit = sim::PostedMessagesTo(f.edit);
    ASSERT_EQ(toEdit.size(), 2u);
    EXPECT_EQ(toEdit[0].wParam, plat::kScrollLineRight);
    EXPECT_EQ(toEdit[1].wParam, plat::kScrollEnd);
    EXPECT_EQ(sim::PostedMessagesTo(f.frame).size(), 1u);
}

TEST(Messages, SendToAnotherApplicationsWindowGetsItsAnswer) {
    Family f;
    // The responder answers only message 0x0400, with twice its wParam. Every other message gets
    // 0.
    sim::SetResponder(f.edit, [](std::uint32_t msg, std::uintptr_t wp, std::intptr_t) {
        return msg == 0x0400 ? static_cast<std::intptr_t>(wp * 2) : 0;
    });
    std::intptr_t result = 0;
    ASSERT_TRUE(plat::SendWindowMessage(f.edit, 0x0400, 21, 0, 1000, &result));
    EXPECT_EQ(result, 42);
    // A window without a responder still accepts the send and yields 0.
    ASSERT_TRUE(plat::SendWindowMessage(f.panel, 0x0400, 21, 0, 1000, &result));
    EXPECT_EQ(result, 0) << "no answer of its own";
    // A send to a handle naming no window fails and is left out of the log, so only two entries
    // remain.
    EXPECT_FALSE(plat::SendWindowMessage(f.edit + 1000, 0x0400, 1, 0, 1000));
    const auto sent = sim::SentMessages();
    ASSERT_EQ(sent.size(), 2u) << "a dead window gets nothing";
    EXPECT_EQ(sent[0].window, f.edit);
    EXPECT_EQ(sent[0].wParam, 21u);
}

TEST(Messages, SendToALibraryWindowRunsOnItsThread) {
    std::atomic<bool> onOwnThread{false};
    const std::thread::id mine = std::this_thread::get_id();
    platform_test::PumpedWindow window([&](std::uint32_t msg, std::uintptr_t wp, std::intptr_t) -> std::intptr_t {
        if (msg != 0x0401) return 0;
        onOwnThread = std::this_thread::get_id() != mine;
        return static_cast<std::intptr_t>(wp + 1);
    });
    std::intptr_t result = 0;
    // The window belongs to the pump helper's thread, so its handler runs there and not on the
    // sending thread.
    ASSERT_TRUE(plat::SendWindowMessage(window.handle(), 0x0401, 9, 0, 5000, &result));
    EXPECT_EQ(result, 10);
    EXPECT_TRUE(onOwnThread);
}

TEST(Messages, SendTimesOutWhenTheWindowsThreadDoesNotAnswer) {
    // A library window whose thread never pumps.
    plat::RegisterWindowClass(u"Unpumped", [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
        return std::intptr_t{5};
    });
    WindowHandle w = 0;
    // The creating thread exits at once, so nothing ever pumps this window's queue.
    std::thread([&] { w = plat::CreateHiddenWindow(u"Unpumped", u"", 0, 0, 1, 1); }).join();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::SendWindowMessage(w, 0x0400, 0, 0, 100));
    // The 100 ms timeout must actually elapse before failing. The bound is 90 to allow for clock
    // granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

// A message its thread has taken off the queue but not yet dispatched is
// still work: the idle wait must not return in that gap.
TEST(Messages, IdleWaitCountsAMessageTakenButNotYetDispatched) {
    plat::RegisterWindowClass(u"TakenWindow", [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
        return std::intptr_t{0};
    });
    const WindowHandle w = plat::CreateHiddenWindow(u"TakenWindow", u"", 0, 0, 1, 1);
    ASSERT_TRUE(plat::PostWindowMessage(w, 0x0400, 1, 0));
    plat::WindowMessage msg;
    ASSERT_TRUE(plat::GetWindowMessage(w, msg));
    // The message was taken but not dispatched, so the 50 ms idle wait times out.
    EXPECT_FALSE(sim::WaitUntilIdle(w, 50)) << "taken, not handled";
    plat::DispatchWindowMessage(msg);
    EXPECT_TRUE(sim::WaitUntilIdle(w, 50));

    // A message the loop drops without a dispatch counts until the next get.
    ASSERT_TRUE(plat::PostWindowMessage(w, 0x0400, 2, 0));
    ASSERT_TRUE(plat::PostWindowMessage(w, 0x0400, 3, 0));
    ASSERT_TRUE(plat::GetWindowMessage(w, msg));
    EXPECT_FALSE(sim::WaitUntilIdle(w, 50));
    // This get discards message 2, which was taken but never dispatched, and takes 3. The window
    // stays busy until 3 is dispatched.
    ASSERT_TRUE(plat::GetWindowMessage(w, msg));  // drops 2, takes 3
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(sim::WaitUntilIdle(w, 50));
    plat::DispatchWindowMessage(msg);
    EXPECT_TRUE(sim::WaitUntilIdle(w, 50));
}

}  // namespace

namespace {

// A window procedure that answers every message with 0.
std::intptr_t Quiet(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

// Windows compares class names without regard to case; the class keeps the
// spelling it was registered with.
TEST(Classes, NamesCompareWithoutCase) {
    ASSERT_TRUE(plat::RegisterWindowClass(u"CaseClass", Quiet));
    EXPECT_FALSE(plat::RegisterWindowClass(u"CASECLASS", Quiet)) << "the same class";
    // Creation finds the class under any case, yet the window reports the spelling used at
    // registration.
    const WindowHandle w = plat::CreateHiddenWindow(u"caseclass", u"", 0, 0, 1, 1);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(plat::WindowClassName(w), u"CaseClass");
    EXPECT_EQ(sim::FindWindowByClass(u"CASECLASS"), w);
}

// A power broadcast goes to every top-level window, each answered on its own
// thread; a window whose thread does not pump does not answer.
TEST(Messages, PowerBroadcastReachesEveryTopLevelWindow) {
    std::atomic<int> seen{0};
    platform_test::PumpedWindow pumped([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) {
        if (msg == plat::kMsgPowerBroadcast && wParam == plat::kPbtResumeAutomatic) ++seen;
        return std::intptr_t{0};
    });
    plat::RegisterWindowClass(u"SilentTopLevel", Quiet);
    WindowHandle silent = 0;
    // Created on a thread that exits immediately, so it can never answer the broadcast.
    std::thread([&] { silent = plat::CreateHiddenWindow(u"SilentTopLevel", u"", 0, 0, 1, 1); }).join();

    // Returns the top-level windows that answered within 200 ms.
    const std::vector<WindowHandle> handled = sim::BroadcastPower(plat::kPbtResumeAutomatic, 200);
    EXPECT_THAT(handled, ::testing::Contains(pumped.handle()));
    EXPECT_THAT(handled, ::testing::Not(::testing::Contains(silent)));
    // The pumped window saw the resume event exactly once.
    EXPECT_EQ(seen.load(), 1);
}

// Raw input is an input message: the queue hands it out once no posted
// message waits, whatever came first.
TEST(Messages, RawInputComesAfterPostedMessages) {
    ASSERT_TRUE(plat::RegisterWindowClass(u"InputOrder", Quiet));
    const WindowHandle w = plat::CreateHiddenWindow(u"InputOrder", u"", 0, 0, 1, 1);
    const plat::RawInputUsage mouse{0x0001, 0x0002, plat::kRawInputSink};
    ASSERT_TRUE(plat::RegisterRawInput(&mouse, 1, w));
    sim::RawDevice device;
    device.type = plat::RawInputType::Mouse;
    device.name = u"\\\\?\\HID#VID_1A2B&PID_0001#1&2#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
    const plat::RawDeviceHandle h = sim::AddRawInputDevice(device);
    // The mouse event goes to the window that registered for raw input, and its handle is
    // returned.
    ASSERT_EQ(sim::PostRawMouse(h, plat::RawMouse{}), w);
    ASSERT_TRUE(plat::PostWindowMessage(w, 0x0400, 1, 0));
    ASSERT_TRUE(plat::PostWindowMessage(w, 0x0400, 2, 0));
    std::vector<std::uint32_t> order;
    plat::WindowMessage msg;
    // Takes at most three messages, dispatching each one in turn.
    for (int i = 0; i < 3 && plat::GetWindowMessage(w, msg); ++i) {
        order.push_back(msg.message);
        plat::DispatchWindowMessage(msg);
    }
    // The raw input was queued first, yet both posted messages come out ahead of it.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0x0400, 0x0400, plat::kMsgInput}));
}

}  // namespace
