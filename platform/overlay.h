// Overlay windows over the whole desktop: layered pop-ups painted from a
// pixel buffer, window regions, hiding the system cursor, screen capture,
// the clipboard image, PNG files in the user's desktop folder and the
// system's magnifier control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace plat {

// 32-bit pixels, 0xAARRGGBB with straight (not premultiplied) alpha, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    Pixels() = default;
    Pixels(int w, int h, std::uint32_t fill = 0)
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0),
          argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& At(int x, int y) { return argb[static_cast<std::size_t>(y) * width + x]; }
};

// ---- overlay windows ------------------------------------------------------
// A hidden WS_POPUP window of a registered class on the calling thread (whose
// loop then serves it), with the extended styles added right after creation.
WindowHandle CreateOverlayWindow(const char16_t* className, const char16_t* title, const Rect& screen,
                                 std::uint32_t exStyle);
void ShowOverlayWindow(WindowHandle window, bool show);
// Raises the window to the top of the topmost band; with `screen` also moves
// and sizes it there.
void RaiseOverlayWindow(WindowHandle window, const Rect* screen);
// Puts `window` right behind `above` in z-order, at `screen`.
void PlaceOverlayBehind(WindowHandle window, WindowHandle above, const Rect& screen);

// The window's shape in its own coordinates. Corner sizes are those of the
// ellipse that rounds each corner.
struct OverlayRegion {
    enum class Kind { Whole, RectMinusRoundHole, RoundRect } kind = Kind::Whole;
    Rect outer;  // Whole: unused
    Rect hole;   // RectMinusRoundHole only
    int cornerWidth = 0;
    int cornerHeight = 0;
    friend bool operator==(const OverlayRegion&, const OverlayRegion&) = default;
};
bool SetOverlayRegion(WindowHandle window, const OverlayRegion& region);
// Puts the pixels on the screen with per-pixel alpha, the window's top-left at
// `topLeft` and its size `size` (the pixels' own size when 0).
bool PresentLayered(WindowHandle window, const Pixels& pixels, Point topLeft, int width = 0, int height = 0);
// Marks the window's client area as painted.
void ValidateOverlayWindow(WindowHandle window);
// Hides the system cursor over this thread's windows (the count of ShowCursor).
void HideCursorOnThisThread();

// ---- screen capture and storage -------------------------------------------
// Logical pixels per inch of the screen (96 at 100 %).
int ScreenDpiX();
int ScreenDpiY();
// After `hidden` was hidden: returns once the screen in `area` shows what lies
// below it (the next composed frame, or the windows below repainted), within
// a bound.
void WaitForScreenBehind(WindowHandle hidden, const Rect& area);
// The screen's pixels in `screen`, opaque. False when the copy failed.
bool CaptureScreen(const Rect& screen, Pixels& out);
// Replaces the clipboard's content with one CF_DIB block, owned by `owner`.
bool PutDibOnClipboard(WindowHandle owner, const std::vector<std::uint8_t>& dib);
// The user's desktop folder, without a trailing separator; empty when unknown.
std::u16string DesktopFolder();
// Creates the folder; true when it exists afterwards.
bool EnsureFolder(const std::u16string& path);
// Creates an empty file only when no file of that name exists: false when the
// name is taken (or the file cannot be made).
bool CreateNewFile(const std::u16string& path);
// Writes the pixels as a PNG file with alpha, replacing the file.
bool SavePng(const std::u16string& path, const Pixels& pixels);
bool RemoveFile(const std::u16string& path);
// The local date as "yyyy-MM-dd" and time as "hh'h'mm'm'ss's' tt" in the
// user's locale.
std::u16string LocalDateText();
std::u16string LocalTimeText();

// ---- magnifier ---------------------------------------------------------------
// Loads the system's magnification library and creates its control as a child
// of `host` at `control` (host coordinates) with a round region of
// `controlCorner`, excludes `host` from the picture and sets a 2x zoom. 0 when
// the system has no magnifier.
WindowHandle CreateMagnifierControl(WindowHandle host, const Rect& control, int controlCorner);
// The screen square the control magnifies.
bool SetMagnifierSource(WindowHandle control, const Rect& screen);

}  // namespace plat
