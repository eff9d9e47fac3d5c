// Other applications' windows, as the scrolling rules, the foreground tracking
// and the overlays see them: which window is in front and has the focus, what
// lies under a point, a window's class, styles, family and process, and
// messages posted or sent to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace plat {

// Messages the library posts or sends to other windows, with their Windows values.
inline constexpr std::uint32_t kMsgKeyDown = 0x0100;
inline constexpr std::uint32_t kMsgKeyUp = 0x0101;
inline constexpr std::uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr std::uint32_t kMsgHScroll = 0x0114;
inline constexpr std::uint32_t kMsgMouseMove = 0x0200;
inline constexpr std::uint32_t kMsgLButtonDown = 0x0201;
inline constexpr std::uint32_t kMsgLButtonUp = 0x0202;
inline constexpr std::uint32_t kMsgRButtonDown = 0x0204;
inline constexpr std::uint32_t kMsgRButtonUp = 0x0205;
inline constexpr std::uint32_t kMsgMButtonDown = 0x0207;
inline constexpr std::uint32_t kMsgMButtonUp = 0x0208;
inline constexpr std::uint32_t kMsgMouseWheel = 0x020A;
inline constexpr std::uint32_t kMsgXButtonDown = 0x020B;
inline constexpr std::uint32_t kMsgXButtonUp = 0x020C;
inline constexpr std::uint32_t kMsgMouseHWheel = 0x020E;

// WM_HSCROLL requests.
inline constexpr std::uint32_t kScrollLineLeft = 0;
inline constexpr std::uint32_t kScrollLineRight = 1;
inline constexpr std::uint32_t kScrollEnd = 8;

// Key-state bits of mouse messages.
inline constexpr std::uint32_t kKeyStateShift = 0x0004;
inline constexpr std::uint32_t kKeyStateControl = 0x0008;
inline constexpr std::uint32_t kKeyStateMiddleButton = 0x0010;

// Window styles.
inline constexpr std::uint32_t kStyleScrollBarVertical = 0x00000001;  // a scroll-bar control standing upright
inline constexpr std::uint32_t kStyleHScroll = 0x00100000;
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;
inline constexpr std::uint32_t kStyleOverlappedWindow = 0x00CF0000;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000;
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleChild = 0x40000000;
inline constexpr std::uint32_t kStylePopup = 0x80000000;

// Extended window styles.
inline constexpr std::uint32_t kExStyleTopmost = 0x00000008;
inline constexpr std::uint32_t kExStyleTransparent = 0x00000020;
inline constexpr std::uint32_t kExStyleToolWindow = 0x00000080;
inline constexpr std::uint32_t kExStyleLayered = 0x00080000;

// ---- which window ----
WindowHandle ForegroundWindow();
// The focus window of the foreground window's thread, as that thread's GUI
// state reports it; 0 when it reports none.
WindowHandle FocusOfForegroundThread();
// The focus window read with this thread's input attached for a moment to the
// thread of `foreground`; 0 when there is none.
WindowHandle FocusByAttachingTo(WindowHandle foreground);
// The visible, enabled window deepest under a screen point; click-through
// (layered and transparent) windows are passed over. 0 over no window.
WindowHandle WindowAtPoint(Point screen);
bool WindowExists(WindowHandle window);

// ---- what it is ----
// The class name, cut to fit a buffer of `bufferChars` (one goes to the end mark).
std::u16string WindowClassName(WindowHandle window, std::size_t bufferChars = 257);
std::u16string WindowText(WindowHandle window);
std::uint32_t WindowStyle(WindowHandle window);
std::uint32_t WindowExStyle(WindowHandle window);
// Visible itself and all of its ancestors.
bool WindowIsVisible(WindowHandle window);

// ---- family ----
// The parent of a child window, the owner of a pop-up window, else 0.
WindowHandle ParentWindow(WindowHandle window);
WindowHandle OwnerWindow(WindowHandle window);
// The top-level window reached by parents (not owners); the window itself when top-level.
WindowHandle RootWindow(WindowHandle window);
// The end of the chain of parents and owners.
WindowHandle RootOwnerWindow(WindowHandle window);
// All descendants of `parent`, each child before its own children, siblings
// in their stacking order from the top.
std::vector<WindowHandle> ChildWindows(WindowHandle parent);

// ---- process ----
std::uint32_t WindowProcessId(WindowHandle window);
// Full path of the process image; false when the process cannot be opened for query.
bool ProcessImagePath(std::uint32_t processId, std::u16string& out);

// ---- geometry ----
bool WindowRect(WindowHandle window, Rect& screen);
bool ScreenToClient(WindowHandle window, Point& point);
bool ClientToScreen(WindowHandle window, Point& point);

// ---- scroll bars ----
enum class ScrollBar : int { Horizontal = 0, Vertical = 1, Control = 2 };
struct ScrollBarState {
    int min = 0;
    int max = 0;
    unsigned page = 0;
    int pos = 0;
    int trackPos = 0;
};
// Horizontal and Vertical: the window's own bar, present when its style has
// it. Control: the window is itself a scroll-bar control. False when absent.
bool ReadScrollBar(WindowHandle window, ScrollBar bar, ScrollBarState& out);

// ---- messages to any window ----
// Posting is PostWindowMessage (platform.h). Sends wait for the window's
// thread to answer, at most `timeoutMs`; false on time-out or a dead window.
bool SendWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                       std::uint32_t timeoutMs, std::intptr_t* result = nullptr);

}  // namespace plat
