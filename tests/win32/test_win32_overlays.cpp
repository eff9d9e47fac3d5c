// The presenter overlays on real Win32 (Wine in a 24-bit virtual display),
// driven with real X input from xdotool and checked in screenshots of the X
// screen (xwd) and on the clipboard.
//
// A full-screen window shows a known pattern; the overlays go over it. The
// X server here has no compositor: Wine shows a layered window's pixels
// opaque wherever their alpha is not 0, so the alpha-1 input shields and the
// cleared highlighter show black, and the checks compare against that.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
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
bool IsPattern(const Shot& s, int x, int y) { return s.At(x, y) == PatternArgb(x, y); }
// Dimmed: every channel well below the pattern's (or already dark).
bool IsDimmed(const Shot& s, int x, int y) {
    const std::uint32_t seen = s.At(x, y), plain = PatternArgb(x, y);
    for (int shift : {16, 8, 0})
        if (Channel(seen, shift) > Channel(plain, shift) / 2 + 8) return false;
    return seen != plain;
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

TEST_F(Win32Overlays, SpotlightDimsAllButAHoleThatFollowsThePointer) {
    const int cx = width_ / 2, cy = height_ / 2;
    // Passing clicks: no input shield over the hole.
    AM_ToggleSpotLight(1, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    Shot s = Settled([&](const Shot& s) { return IsDimmed(s, 20, 20); });
    EXPECT_TRUE(IsDimmed(s, 20, 20));
    EXPECT_TRUE(IsDimmed(s, cx + 300, cy));
    EXPECT_TRUE(IsPattern(s, cx, cy));
    EXPECT_TRUE(IsPattern(s, cx + 100, cy + 50));
    ASSERT_TRUE(XdotoolThenMark(L"mousemove 300 300 sleep 0.1 mousemove 310 305 sleep 0.1 mousemove 300 300"));
    ASSERT_TRUE(WaitForMark());
    s = Settled([&](const Shot& s) { return IsPattern(s, 300, 300) && IsDimmed(s, cx, cy); });
    EXPECT_TRUE(IsPattern(s, 300, 300));
    EXPECT_TRUE(IsDimmed(s, cx, cy));
    EXPECT_TRUE(IsDimmed(s, 20, 20));
    AM_ToggleSpotLight(0, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    s = Settled([&](const Shot& s) { return IsPattern(s, 20, 20); });
    EXPECT_TRUE(IsPattern(s, 20, 20));
}

TEST_F(Win32Overlays, HighlighterDrawsWhereTheLeftButtonDragsAndARightClickWipes) {
    AM_ToggleHighlight(0, 0);
    ASSERT_TRUE(XdotoolThenMark(Drag({{200, 200}, {250, 200}, {300, 200}, {350, 200}, {400, 200}}) +
                                L" sleep 0.1 " + MoveTo(600, 600)));
    ASSERT_TRUE(WaitForMark());
    // The stroke is red over whatever lies below; the same place off the
    // stroke, and the stroke after the wipe, are not.
    auto reddened = [](const Shot& s, int x, int y) {
        const std::uint32_t p = s.At(x, y);
        return Channel(p, 16) > Channel(p, 8) + 30 && Channel(p, 16) > Channel(p, 0) + 30;
    };
    // Checked where the pattern has no red (x = 256), so red comes from the stroke.
    const int x0 = 256, y0 = 200;
    Shot s = Settled([&](const Shot& s) { return reddened(s, x0, y0); });
    EXPECT_TRUE(reddened(s, x0, y0));
    EXPECT_FALSE(reddened(s, x0, y0 + 60));
    EXPECT_FALSE(reddened(s, x0, y0 - 60));
    ASSERT_TRUE(XdotoolThenMark(L"click 3"));
    ASSERT_TRUE(WaitForMark());
    s = Settled([&](const Shot& s) { return !reddened(s, x0, y0); });
    EXPECT_FALSE(reddened(s, x0, y0));
    AM_ToggleHighlight(0, 0);
}

TEST_F(Win32Overlays, LaserDotFollowsThePointer) {
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    ASSERT_TRUE(XdotoolThenMark(MoveTo(500, 400)));
    ASSERT_TRUE(WaitForMark());
    AM_ToggleLaserPen(0, 1, 1);
    EXPECT_EQ(AM_IsLaserPenOn(), 1);
    auto red = [](const Shot& s, int x, int y) { return Channel(s.At(x, y), 16) > 200 && Channel(s.At(x, y), 8) < 100; };
    Shot s = Settled([&](const Shot& s) { return red(s, 500, 400); });
    EXPECT_TRUE(red(s, 500, 400));
    ASSERT_TRUE(XdotoolThenMark(L"mousemove 800 600 sleep 0.1 mousemove 805 603 sleep 0.1 mousemove 800 600"));
    ASSERT_TRUE(WaitForMark());
    s = Settled([&](const Shot& s) { return red(s, 800, 600) && !red(s, 500, 400); });
    EXPECT_TRUE(red(s, 800, 600));
    EXPECT_FALSE(red(s, 500, 400));
    AM_ToggleLaserPen(0, 0, 0);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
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
