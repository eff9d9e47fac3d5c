// Makes the README's pictures of the presenter overlays over a slide, under
// Wine in a 1920 x 1080 virtual display with a compositing manager (run by
// scripts/screenshots.sh, which starts it twice):
//   overlay_pictures.exe page          shows the slide until its window closes
//   overlay_pictures.exe shoot DIR     drives each overlay with xdotool and
//                                      writes DIR/overlay-*.png (DIR a Unix path)
// The slide lives in a process of its own, as a presentation program would.
// The laser pointer has no picture: under Wine the slide below the dot's
// window and its input shields shows black (Wine treats a layered window that
// takes clicks as covering what lies below it), while on Windows it shows
// through them.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/win32/wine_ui.h"

namespace {

using namespace wine_ui;

constexpr wchar_t kPageClass[] = L"TrelliskSlide";
constexpr wchar_t kPageTitle[] = L"Trellisk slide";

void Text(HDC dc, const wchar_t* s, int x, int y, int height, int weight, COLORREF colour) {
    HFONT font = CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, s, static_cast<int>(wcslen(s)));
    SelectObject(dc, old);
    DeleteObject(font);
}

void Box(HDC dc, int l, int t, int r, int b, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// A slide: a title band, three points and a bar chart.
void PaintSlide(HDC dc, int w, int h) {
    Box(dc, 0, 0, w, h, RGB(0xF6, 0xF3, 0xEC));
    Box(dc, 0, 0, w, 150, RGB(0x1F, 0x3A, 0x5F));
    Text(dc, L"Quarterly review", 90, 38, 72, FW_BOLD, RGB(0xFF, 0xFF, 0xFF));
    const wchar_t* points[] = {L"\x2022  Orders up 18 % on the last quarter", L"\x2022  Two new receivers in production",
                               L"\x2022  Returns down to 0.7 %"};
    for (int i = 0; i < 3; ++i) Text(dc, points[i], 110, 230 + 90 * i, 46, FW_NORMAL, RGB(0x22, 0x22, 0x22));
    const int base = 960, left = 1080;
    const int heights[] = {260, 380, 330, 520};
    const COLORREF colours[] = {RGB(0x4E, 0x79, 0xA7), RGB(0xF2, 0x8E, 0x2B), RGB(0x59, 0xA1, 0x4F),
                                RGB(0xE1, 0x57, 0x59)};
    const wchar_t* names[] = {L"Q1", L"Q2", L"Q3", L"Q4"};
    Box(dc, left - 30, base, left + 4 * 180, base + 4, RGB(0x55, 0x55, 0x55));
    for (int i = 0; i < 4; ++i) {
        const int x = left + i * 180;
        Box(dc, x, base - heights[i], x + 120, base, colours[i]);
        Text(dc, names[i], x + 38, base + 16, 40, FW_NORMAL, RGB(0x33, 0x33, 0x33));
    }
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        PaintSlide(dc, r.right, r.bottom);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int ShowPage() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);
    HWND page = CreateWindowExW(0, kPageClass, kPageTitle, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!page) return 1;
    SetForegroundWindow(page);
    SetTimer(page, 1, 120000, nullptr);  // ends by itself if nobody closes it
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) DestroyWindow(page);
        DispatchMessageW(&msg);
    }
    return 0;
}

// The screen, cut to (x, y, w, h) and scaled, as DIR/NAME.
bool Shoot(const std::wstring& dir, const wchar_t* name, int x, int y, int w, int h, const wchar_t* scale) {
    PumpFor(700);  // the overlays follow within a few frames
    const std::wstring out = dir + L"/" + name;
    const std::wstring cmd = L"-c \"xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut " + std::to_wstring(x) + L" " +
                             std::to_wstring(y) + L" " + std::to_wstring(w) + L" " + std::to_wstring(h) +
                             L" | pnmscale " + scale + L" | pnmtopng -compression 9 > " + out + L".part && mv " +
                             out + L".part " + out + L"\"";
    DeleteFileW((L"Z:" + out).c_str());
    Run(L"Z:\\bin\\sh", cmd);
    const bool ok = PumpUntil([&] { return GetFileAttributesW((L"Z:" + out).c_str()) != INVALID_FILE_ATTRIBUTES; },
                              10000);
    std::fwprintf(stderr, L"%ls %ls\n", ok ? L"wrote" : L"FAILED", out.c_str());
    return ok;
}

bool Do(const std::wstring& xdotool) { return XdotoolThenMark(xdotool) && WaitForMark(); }

// A slow stroke: under Wine the pointer grab that confines the cursor to the
// highlighter's monitor sometimes drops the first motion and the press of a
// quick drag, so each stroke starts with a pause and a one-pixel step.
std::wstring SlowStroke(const std::vector<POINT>& points) {
    const POINT first = points.front();
    std::wstring s = MoveTo(first) + L" sleep 0.3 " + MoveTo(first.x + 1, first.y) + L" sleep 0.3 " +
                     MoveTo(first) + L" sleep 0.2 mousedown 1";
    for (std::size_t i = 1; i < points.size(); ++i) s += L" sleep 0.1 " + MoveTo(points[i]);
    return s + L" sleep 0.3 mouseup 1 sleep 0.2";
}

void AMLIB_CALL Ignore(AM_CALLBACK_EVENT) {}

int ShootAll(const std::wstring& dir) {
    if (!PumpUntil([] { return FindWindowW(kPageClass, kPageTitle) != nullptr; }, 20000)) return 2;
    if (AM_InitLib(Ignore, nullptr, 0) != 1) return 3;
    bool ok = Do(MoveTo(700, 330));

    AM_ToggleSpotLight(1, 0);
    ok = Do(MoveTo(720, 340)) && Shoot(dir, L"overlay-spotlight.png", 0, 0, 1920, 1080, L"0.5") && ok;
    AM_ToggleSpotLight(1, 1);

    AM_ToggleHighlight(0, 0);
    // Underlines below the first and the last point. Each ends with a short
    // extra step: under Wine the stroke reaches the pointer of the motion
    // before last.
    ok = Do(SlowStroke({{110, 292}, {300, 290}, {500, 292}, {700, 290}, {830, 292}, {832, 292}})) && ok;
    ok = Do(SlowStroke({{110, 472}, {250, 470}, {400, 472}, {560, 470}, {562, 470}})) && ok;
    // Taken with the pointer still at the end of the stroke: under Wine a
    // drag's release is sometimes lost while the highlighter confines the
    // pointer, and a later move would then draw on.
    ok = Shoot(dir, L"overlay-highlighter.png", 0, 0, 1920, 1080, L"0.5") && ok;
    AM_ToggleHighlight(0, 1);

    AM_ToggleSnap(1, 0);
    ok = Do(Drag({{1030, 380}, {1300, 600}, {1600, 800}, {1800, 1010}, {1820, 1030}})) && ok;
    ok = Do(MoveTo(1500, 1060)) && Shoot(dir, L"overlay-snap.png", 0, 0, 1920, 1080, L"0.5") && ok;
    AM_ToggleSnap(1, 1);

    AM_FreeLib();
    if (HWND page = FindWindowW(kPageClass, kPageTitle)) PostMessageW(page, WM_CLOSE, 0, 0);
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"page") return ShowPage();
    if (argc >= 3 && std::wstring(argv[1]) == L"shoot") return ShootAll(argv[2]);
    std::fwprintf(stderr, L"usage: overlay_pictures page | shoot DIR\n");
    return 2;
}
