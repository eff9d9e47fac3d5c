// The presenter overlays on real Win32 (Wine in a 24-bit virtual display),
// driven with real X input from xdotool and checked in screenshots of the X
// screen (xwd) and on the clipboard.
//
// A full-screen window shows a known pattern; the overlays go over it. The
// display runs a compositing manager (scripts/test.sh starts one), so Wine
// blends a layered window's pixels with the pattern below as Windows does:
// each check computes what a presenter's audience sees from the pattern and
// the overlay's colours, place and size.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/win32/wine_ui.h"

namespace {

using namespace wine_ui;

// The pattern: every pixel's colour follows from its place.
COLORREF PatternAt(int x, int y) {
    const int r = (x * 7) & 0xFF, g = (y * 5) & 0xFF, b = ((x / 64 + y / 64) & 1) ? 0xC0 : 0x40;
    return RGB(r, g, b);
}
std::uint32_t PatternArgb(int x, int y) {
    const COLORREF c = PatternAt(x, y);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

LRESULT CALLBACK PatternProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        const int w = r.right, h = r.bottom;
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits[static_cast<std::size_t>(y) * w + x] = PatternArgb(x, y) & 0xFFFFFF;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits.data(), &bi, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// A colour with straight alpha over an opaque pixel: dst * (255 - a) / 255 +
// src * a / 255 in each channel. Layers apply one after the other.
std::uint32_t Over(std::uint32_t below, const std::vector<std::uint32_t>& layers) {
    for (std::uint32_t top : layers) {
        const int a = static_cast<int>(top >> 24);
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const int v = (Channel(top, shift) * a + Channel(below, shift) * (255 - a) + 127) / 255;
            out |= static_cast<std::uint32_t>(v) << shift;
        }
        below = out;
    }
    return below;
}

// The compositor and the premultiplied bitmap round once each.
constexpr int kBlendSlack = 3;

::testing::AssertionResult Shows(const Shot& s, int x, int y, std::uint32_t want, int slack = kBlendSlack) {
    const std::uint32_t seen = s.At(x, y);
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(seen, shift) - Channel(want, shift)) > slack) {
            char text[96];
            std::snprintf(text, sizeof text, "at (%d, %d) the screen shows %06X, expected %06X", x, y,
                          seen & 0xFFFFFFu, want & 0xFFFFFFu);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

bool IsPattern(const Shot& s, int x, int y) { return s.At(x, y) == PatternArgb(x, y); }
// The page as it shows through an overlay pixel of alpha 1 (the input
// shields, the cleared highlighter and snap frame): changed by at most 1.
::testing::AssertionResult ShowsPage(const Shot& s, int x, int y) {
    return Shows(s, x, y, PatternArgb(x, y), 1);
}
// The spotlight's black at alpha 180 over the page.
constexpr std::uint32_t kDim = 0xB4000000;
::testing::AssertionResult ShowsDimmed(const Shot& s, int x, int y) {
    return Shows(s, x, y, Over(PatternArgb(x, y), {kDim}));
}

void AMLIB_CALL Ignore(AM_CALLBACK_EVENT) {}

class Win32Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XdotoolInstalled()) << "xdotool is not installed";
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr), Gdiplus::Ok);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PatternProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TrelliskPattern";
        RegisterClassW(&wc);
        width_ = GetSystemMetrics(SM_CXSCREEN);
        height_ = GetSystemMetrics(SM_CYSCREEN);
        pattern_ = CreateWindowExW(0, L"TrelliskPattern", L"pattern", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(pattern_, nullptr);
        SetForegroundWindow(pattern_);
        ASSERT_EQ(AM_InitLib(Ignore, nullptr, 0), 1);
        ASSERT_TRUE(XdotoolThenMark(MoveTo(width_ / 2, height_ / 2)));
        ASSERT_TRUE(WaitForMark());
        Shot s;
        ASSERT_TRUE(PumpUntil([&] { return Screenshot(s) && IsPattern(s, 10, 10) && IsPattern(s, 600, 400); }, 10000))
            << "the pattern window never showed";
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void TearDown() override {
        AM_FreeLib();
        DestroyWindow(pattern_);
    }
    // The screenshot after the overlays had time to follow the last input.
    Shot Settled(const std::function<bool(const Shot&)>& ready) {
        Shot s;
        PumpUntil([&] { return Screenshot(s) && ready(s); }, 5000);
        return s;
    }

    ULONG_PTR gdiplus_ = 0;
    HWND pattern_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The hole: a square of side 2r around the cursor with corners rounded by an
// ellipse of 1.5r. Points along the axes 4 pixels inside and outside its
// edges, and on the diagonal inside and outside the rounded corner.
struct HoleProbe {
    int dx, dy;
    bool inside;
};
std::vector<HoleProbe> HoleProbes(int r) {
    const int in = r - 4, out = r + 4, cornerIn = r * 6 / 10, cornerOut = r * 85 / 100;
    return {{0, 0, true},         {in, 0, true},         {-in, 0, true},       {0, in, true},
            {0, -in, true},       {out, 0, false},       {-out, 0, false},     {0, out, false},
            {0, -out, false},     {cornerIn, cornerIn, true}, {-cornerIn, cornerIn, true},
            {cornerOut, cornerOut, false}, {-cornerOut, -cornerOut, false}};
}

TEST_F(Win32Overlays, SpotlightDimsAllButAHoleThatFollowsThePointer) {
    ASSERT_EQ(height_, 1080) << "the hole's size below is that of a 1080-pixel-high monitor";
    // The first radius there: the maximum is 1080 / 2.5 = 432, the minimum a
    // quarter of it, 108, and the first a quarter of the way up, 189.
    const int r = 189;
    const int cx = width_ / 2, cy = height_ / 2;
    // Each probe: the page as it is inside the hole (through the input shield
    // at alpha 1 when it covers the monitor), dimmed outside.
    auto holeAt = [&](const Shot& s, int hx, int hy) {
        for (const HoleProbe& p : HoleProbes(r)) {
            const int x = hx + p.dx, y = hy + p.dy;
            const auto seen = p.inside ? ShowsPage(s, x, y) : ShowsDimmed(s, x, y);
            if (!seen) return ::testing::AssertionFailure() << "hole at (" << hx << ", " << hy << "), probe "
                                                            << (p.inside ? "inside: " : "outside: ")
                                                            << seen.message();
        }
        return ::testing::AssertionSuccess();
    };
    // Passing clicks: no input shield over the hole.
    AM_ToggleSpotLight(1, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    Shot s = Settled([&](const Shot& s) { return holeAt(s, cx, cy); });
    EXPECT_TRUE(holeAt(s, cx, cy));
    EXPECT_TRUE(ShowsDimmed(s, 20, 20));
    EXPECT_TRUE(ShowsDimmed(s, width_ - 20, height_ - 20));
    EXPECT_TRUE(IsPattern(s, cx + 100, cy + 50)) << "no shield: the hole is the page itself";
    // Under Wine the overlays may draw one motion report behind the pointer
    // (the cursor position read at raw-input time is the one before the
    // report): the last step is one pixel, so the hole lies within a pixel of
    // the pointer either way, well inside the probes' 4-pixel margins.
    ASSERT_TRUE(XdotoolThenMark(
        L"mousemove 300 300 sleep 0.1 mousemove 310 305 sleep 0.1 mousemove 301 300 sleep 0.1 mousemove 300 300"));
    ASSERT_TRUE(WaitForMark());
    s = Settled([&](const Shot& s) { return holeAt(s, 300, 300); });
    EXPECT_TRUE(holeAt(s, 300, 300));
    EXPECT_TRUE(ShowsDimmed(s, cx, cy));
    AM_ToggleSpotLight(0, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    s = Settled([&](const Shot& s) { return IsPattern(s, 20, 20); });
    EXPECT_TRUE(IsPattern(s, 20, 20));
    EXPECT_TRUE(IsPattern(s, 300, 300));

    // Taking the clicks: the input shields cover the monitor, invisible.
    AM_ToggleSpotLight(0, 0);
    s = Settled([&](const Shot& s) { return holeAt(s, 300, 300); });
    EXPECT_TRUE(holeAt(s, 300, 300));
    EXPECT_TRUE(ShowsDimmed(s, cx, cy));
    AM_ToggleSpotLight(0, 1);
    s = Settled([&](const Shot& s) { return IsPattern(s, 300, 300) && IsPattern(s, cx, cy); });
    EXPECT_TRUE(IsPattern(s, 300, 300));
    EXPECT_TRUE(IsPattern(s, cx, cy)) << "the shields went with the spotlight";
}

TEST_F(Win32Overlays, HighlighterDrawsWhereTheLeftButtonDragsAndARightClickOrANewShowWipes) {
    // The pen on a 1920-pixel-wide monitor is 24 pixels; the first colour
    // is red at alpha 64. Checked on the first segment, clear of the pen
    // mark where the pointer may have last been seen (under Wine, the pointer
    // grab that confines the cursor loses some of the drag's motion).
    constexpr std::uint32_t kRed = 0x40FF2020;
    const int x0 = 228, y0 = 200;
    const std::wstring stroke =
        Drag({{200, 200}, {250, 200}, {300, 200}, {350, 200}, {400, 200}}) + L" sleep 0.1 " + MoveTo(600, 600);
    auto stroked = [&](const Shot& s) { return Shows(s, x0, y0, Over(PatternArgb(x0, y0), {kRed})); };
    auto wiped = [&](const Shot& s) { return ShowsPage(s, x0, y0); };

    AM_ToggleHighlight(0, 0);
    ASSERT_TRUE(XdotoolThenMark(stroke));
    ASSERT_TRUE(WaitForMark());
    Shot s = Settled(stroked);
    EXPECT_TRUE(stroked(s));
    EXPECT_TRUE(Shows(s, x0, y0 + 10, Over(PatternArgb(x0, y0 + 10), {kRed})));
    EXPECT_TRUE(Shows(s, x0 + 5, y0 - 10, Over(PatternArgb(x0 + 5, y0 - 10), {kRed})));
    // Off the stroke the page shows through the cleared picture.
    EXPECT_TRUE(ShowsPage(s, x0, y0 + 16));
    EXPECT_TRUE(ShowsPage(s, x0, y0 - 60));
    EXPECT_TRUE(ShowsPage(s, 1800, 1000));
    ASSERT_TRUE(XdotoolThenMark(L"click 3"));
    ASSERT_TRUE(WaitForMark());
    s = Settled(wiped);
    EXPECT_TRUE(wiped(s)) << "a right click wipes the strokes";

    ASSERT_TRUE(XdotoolThenMark(stroke));
    ASSERT_TRUE(WaitForMark());
    s = Settled(stroked);
    EXPECT_TRUE(stroked(s));
    AM_ToggleHighlight(0, 0);
    s = Settled([&](const Shot& s) { return IsPattern(s, x0, y0); });
    EXPECT_TRUE(IsPattern(s, x0, y0)) << "hidden";
    AM_ToggleHighlight(0, 0);
    s = Settled(wiped);
    EXPECT_TRUE(wiped(s)) << "a new show starts with no strokes";
    AM_ToggleHighlight(0, 0);
}

// The laser's picture on a 1920-pixel-wide monitor (s = 64), centred on the
// cursor: a red dot of diameter 48 filled at alpha 180, outlined in white at
// alpha 180 with a pen 8 wide (radius 20 to 28), over two glow discs of
// radius 30 and 31. Probes at a distance from the cursor along x.
struct LaserProbe {
    int dx;
    std::vector<std::uint32_t> layers;  // bottom first; none: only what lies below
};
const LaserProbe kLaserProbes[] = {
    {0, {0x28FFFFFF, 0x24FFC8C8, 0xB4FF0000}},    // the dot
    {-12, {0x28FFFFFF, 0x24FFC8C8, 0xB4FF0000}},  // still the dot
    {25, {0x28FFFFFF, 0x24FFC8C8, 0xB4FFFFFF}},   // the white outline
    {29, {0x28FFFFFF, 0x24FFC8C8}},               // the glow
    {40, {}},
    {-40, {}},
};

// The laser at (cx, cy) over `below`: a screenshot of the same screen with
// the laser elsewhere.
::testing::AssertionResult LaserAt(const Shot& s, POINT c, const Shot& below) {
    for (const LaserProbe& p : kLaserProbes) {
        const int x = c.x + p.dx;
        const auto seen = Shows(s, x, c.y, Over(below.At(x, c.y), p.layers));
        if (!seen) return ::testing::AssertionFailure() << "laser at (" << c.x << ", " << c.y << "): " << seen.message();
    }
    return ::testing::AssertionSuccess();
}

bool IsDotRed(const Shot& s, int x, int y) {
    const std::uint32_t p = s.At(x, y);
    return Channel(p, 16) > Channel(p, 8) + 80 && Channel(p, 16) > 150;
}
// The dot's centre: the middle of its red fill across and down from `around`.
POINT DotCentre(const Shot& s, POINT around) {
    auto span = [&](auto red, int from) {
        int lo = from, hi = from;
        while (lo > from - 60 && red(lo - 1)) --lo;
        while (hi < from + 60 && red(hi + 1)) ++hi;
        return (lo + hi + 1) / 2;
    };
    const int x = span([&](int v) { return IsDotRed(s, v, around.y); }, around.x);
    const int y = span([&](int v) { return IsDotRed(s, x, v); }, around.y);
    return {x, y};
}

TEST_F(Win32Overlays, LaserDotGlowsOverWhatLiesBelowAndFollowsThePointer) {
    // The input shields (alpha 1) cover the monitor behind the dot. What
    // shows through them is taken from the screen, not from the pattern:
    // under Wine's X11 driver, a page below a full-screen layered window that
    // takes clicks turns black in the composed screen once another layered
    // window (here the dot) is shown above it. The shields themselves hold
    // their alpha-1 picture; on Windows the page shows through them.
    const POINT a{500, 400}, b{800, 600};
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    ASSERT_TRUE(XdotoolThenMark(MoveTo(a.x, a.y)));
    ASSERT_TRUE(WaitForMark());
    AM_ToggleLaserPen(0, 1, 1);
    EXPECT_EQ(AM_IsLaserPenOn(), 1);
    const Shot atA = Settled([&](const Shot& s) { return IsDotRed(s, a.x, a.y); });
    ASSERT_TRUE(IsDotRed(atA, a.x, a.y)) << "no dot at the pointer";
    ASSERT_TRUE(XdotoolThenMark(L"mousemove 800 600 sleep 0.1 mousemove 805 603 sleep 0.1 mousemove 800 600"));
    ASSERT_TRUE(WaitForMark());
    const Shot atB = Settled([&](const Shot& s) { return IsDotRed(s, b.x, b.y) && !IsDotRed(s, a.x, a.y); });
    // The dot is placed at the pointer as the system reports it while the
    // raw motion is handled; under Wine that is the place before the last
    // motion report, a few pixels off here.
    const POINT dotA = DotCentre(atA, a), dotB = DotCentre(atB, b);
    EXPECT_LE(std::abs(dotA.x - a.x) + std::abs(dotA.y - a.y), 1);
    EXPECT_LE(std::abs(dotB.x - b.x), 6);
    EXPECT_LE(std::abs(dotB.y - b.y), 4);
    EXPECT_TRUE(LaserAt(atA, dotA, atB));
    EXPECT_TRUE(LaserAt(atB, dotB, atA));
    // Away from the dot the screen does not change with it.
    EXPECT_EQ(atA.At(20, 20), atB.At(20, 20));
    AM_ToggleLaserPen(0, 0, 0);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    const Shot off = Settled([&](const Shot& s) { return IsPattern(s, b.x, b.y) && IsPattern(s, 20, 20); });
    EXPECT_TRUE(IsPattern(off, b.x, b.y));
    EXPECT_TRUE(IsPattern(off, a.x, a.y));
    EXPECT_TRUE(IsPattern(off, 20, 20)) << "the shields went with the dot";
}

bool ReadClipboardDib(std::vector<std::uint8_t>& out) {
    if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
    bool ok = false;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        if (const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h))) {
            out.assign(p, p + GlobalSize(h));
            GlobalUnlock(h);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

std::uint32_t DibAt(const std::vector<std::uint8_t>& dib, int x, int y) {
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const std::size_t at = 40 + (static_cast<std::size_t>(h->biHeight - 1 - y) * h->biWidth + x) * 4;
    std::uint32_t v;
    std::memcpy(&v, dib.data() + at, 4);
    return v;
}

TEST_F(Win32Overlays, RectangleSnapGoesToTheClipboardAndARightClickSavesAMatchingPng) {
    AM_ToggleSnap(1, 0);
    ASSERT_TRUE(XdotoolThenMark(Drag({{100, 120}, {150, 150}, {200, 200}, {250, 240}, {300, 270}})));
    ASSERT_TRUE(WaitForMark());
    std::vector<std::uint8_t> dib;
    ASSERT_TRUE(PumpUntil([&] { return ReadClipboardDib(dib); }, 5000));
    // The frame after the release: the page dimmed around the selection, as
    // it is inside (alpha 1 there).
    auto framed = [&](const Shot& s) {
        for (POINT p : {POINT{50, 50}, POINT{96, 200}, POINT{304, 200}, POINT{200, 116}, POINT{200, 274},
                        POINT{1800, 1000}})
            if (auto seen = ShowsDimmed(s, p.x, p.y); !seen) return seen << " (outside the selection)";
        for (POINT p : {POINT{104, 124}, POINT{200, 200}, POINT{290, 260}})
            if (auto seen = ShowsPage(s, p.x, p.y); !seen) return seen << " (inside the selection)";
        return ::testing::AssertionSuccess();
    };
    Shot frame = Settled(framed);
    EXPECT_TRUE(framed(frame));
    ASSERT_GE(dib.size(), 40u);
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    ASSERT_EQ(h->biWidth, 200);
    ASSERT_EQ(h->biHeight, 150);
    ASSERT_EQ(dib.size(), 200u * 150u * 4u + 52u);
    int wrong = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            if ((DibAt(dib, x, y) | 0xFF000000u) != PatternArgb(100 + x, 120 + y)) ++wrong;
    EXPECT_EQ(wrong, 0) << std::hex << DibAt(dib, 0, 0) << " " << DibAt(dib, 100, 100) << " want " << PatternArgb(100, 120);

    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOP, TRUE));
    const std::wstring folder = std::wstring(desktop) + L"\\Screen Snap";
    auto findPng = [&](std::wstring& name) {
        WIN32_FIND_DATAW fd;
        HANDLE f = FindFirstFileW((folder + L"\\screen_*.png").c_str(), &fd);
        if (f == INVALID_HANDLE_VALUE) return false;
        name = folder + L"\\" + fd.cFileName;
        FindClose(f);
        return true;
    };
    std::wstring png;
    ASSERT_FALSE(findPng(png)) << "a snap is left from an earlier run";
    ASSERT_TRUE(XdotoolThenMark(L"click 3"));
    ASSERT_TRUE(WaitForMark());
    Shot saved;
    ASSERT_TRUE(PumpUntil([&] { return findPng(png) && Decode(png, saved); }, 5000));
    ASSERT_EQ(saved.width, 200);
    ASSERT_EQ(saved.height, 150);
    wrong = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            if (saved.argb[static_cast<std::size_t>(y) * 200 + x] != PatternArgb(100 + x, 120 + y)) ++wrong;
    EXPECT_EQ(wrong, 0);
    DeleteFileW(png.c_str());
    AM_ToggleSnap(1, 0);
}

TEST_F(Win32Overlays, LassoSnapIsTransparentOutsideTheLoop) {
    AM_ToggleSnap(0, 0);
    std::vector<POINT> loop;
    for (int i = 0; i <= 10; ++i) loop.push_back({100 + 20 * i, 100});
    for (int i = 1; i <= 10; ++i) loop.push_back({300 - 20 * i, 100 + 20 * i});
    ASSERT_TRUE(XdotoolThenMark(Drag(loop)));
    ASSERT_TRUE(WaitForMark());
    std::vector<std::uint8_t> dib;
    ASSERT_TRUE(PumpUntil([&] { return ReadClipboardDib(dib); }, 5000));
    // The frame: the page dimmed outside the loop, as it is inside.
    auto framed = [&](const Shot& s) {
        for (POINT p : {POINT{50, 50}, POINT{240, 240}, POINT{200, 90}, POINT{1800, 1000}})
            if (auto seen = ShowsDimmed(s, p.x, p.y); !seen) return seen << " (outside the loop)";
        for (POINT p : {POINT{130, 130}, POINT{250, 110}, POINT{110, 250}})
            if (auto seen = ShowsPage(s, p.x, p.y); !seen) return seen << " (inside the loop)";
        return ::testing::AssertionSuccess();
    };
    Shot frame = Settled(framed);
    EXPECT_TRUE(framed(frame));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    // The loop follows the pointer as raw input reported it; Wine may report
    // a move before the last few pixels of xdotool's jump.
    ASSERT_GE(h->biWidth, 170);
    ASSERT_LE(h->biWidth, 201);
    ASSERT_GE(h->biHeight, 170);
    ASSERT_LE(h->biHeight, 201);
    ASSERT_EQ(dib.size(), static_cast<std::size_t>(h->biWidth) * h->biHeight * 4 + 52);
    EXPECT_EQ(DibAt(dib, 20, 20) | 0xFF000000u, PatternArgb(120, 120));
    EXPECT_EQ(DibAt(dib, 60, 30) | 0xFF000000u, PatternArgb(160, 130));
    EXPECT_EQ(DibAt(dib, 20, 20) >> 24, 0xFFu);
    EXPECT_EQ(DibAt(dib, h->biWidth - 5, h->biHeight - 5), 0u);
    EXPECT_EQ(DibAt(dib, 150, 120), 0u);
    AM_ToggleSnap(0, 1);
}

TEST_F(Win32Overlays, WithoutTheSystemMagnifierTheLensStaysHidden) {
    if (GetModuleHandleW(L"Magnification.dll") || LoadLibraryW(L"Magnification.dll"))
        GTEST_SKIP() << "this system has a magnifier";
    AM_ToggleMag(0);
    EXPECT_EQ(FindWindowW(L"Magnifier", nullptr), nullptr);
    Shot s = Settled([&](const Shot& s) { return IsPattern(s, width_ / 2, height_ / 2); });
    EXPECT_TRUE(IsPattern(s, width_ / 2, height_ / 2));
}

}  // namespace
