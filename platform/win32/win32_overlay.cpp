// Overlay windows, capture, clipboard, PNG files and the magnifier through
// user32, gdi32, GDI+, shell32 and the magnification library (loaded at run
// time: it has no import library here, and some systems lack it).
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>
#include <shlobj.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/overlay.h"
#include "platform/win32/win32_module.h"

namespace plat {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// A 32-bit top-down DIB section selected into a memory DC.
struct DibCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
    DibCanvas(HDC reference, int w, int h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        dc = CreateCompatibleDC(reference);
        if (dc && bitmap) old = SelectObject(dc, bitmap);
    }
    ~DibCanvas() {
        if (dc && old) SelectObject(dc, old);
        if (dc) DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    }
    bool Ok() const { return dc && bitmap && bits; }
};

std::uint32_t Premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto c = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
    return (a << 24) | (c(16) << 16) | (c(8) << 8) | c(0);
}

}  // namespace

WindowHandle CreateOverlayWindow(const char16_t* className, const char16_t* title, const Rect& r,
                                 std::uint32_t exStyle) {
    // Made as the library's hidden window (so its procedure is ours), then
    // turned into a borderless pop-up with the overlay's extended styles.
    const WindowHandle w = CreateHiddenWindow(className, title, r.left, r.top, r.Width(), r.Height());
    if (!w) return 0;
    SetWindowLongW(H(w), GWL_STYLE, static_cast<LONG>(WS_POPUP));
    if (!(GetWindowLongW(H(w), GWL_EXSTYLE) & WS_EX_LAYERED))
        SetWindowLongW(H(w), GWL_EXSTYLE, static_cast<LONG>(GetWindowLongW(H(w), GWL_EXSTYLE) | exStyle));
    SetWindowPos(H(w), nullptr, r.left, r.top, r.Width(), r.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return w;
}

void ShowOverlayWindow(WindowHandle window, bool show) {
    if (window) ShowWindow(H(window), show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void RaiseOverlayWindow(WindowHandle window, const Rect* s) {
    if (!window) return;
    if (s)
        SetWindowPos(H(window), HWND_TOPMOST, s->left, s->top, s->Width(), s->Height(), SWP_NOACTIVATE);
    else
        SetWindowPos(H(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void PlaceOverlayBehind(WindowHandle window, WindowHandle above, const Rect& s) {
    if (!window) return;
    RaiseOverlayWindow(window, &s);
    if (above) SetWindowPos(H(window), H(above), 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

bool SetOverlayRegion(WindowHandle window, const OverlayRegion& g) {
    if (!window) return false;
    HRGN rgn = nullptr;
    switch (g.kind) {
    case OverlayRegion::Kind::Whole:
        return SetWindowRgn(H(window), nullptr, TRUE) != 0;
    case OverlayRegion::Kind::RoundRect:
        rgn = CreateRoundRectRgn(g.outer.left, g.outer.top, g.outer.right, g.outer.bottom, g.cornerWidth,
                                 g.cornerHeight);
        break;
    case OverlayRegion::Kind::RectMinusRoundHole: {
        rgn = CreateRectRgn(g.outer.left, g.outer.top, g.outer.right, g.outer.bottom);
        HRGN hole = CreateRoundRectRgn(g.hole.left, g.hole.top, g.hole.right, g.hole.bottom, g.cornerWidth,
                                       g.cornerHeight);
        const int r = (rgn && hole) ? CombineRgn(rgn, rgn, hole, RGN_DIFF) : ERROR;
        if (hole) DeleteObject(hole);
        if (r == ERROR) {
            if (rgn) DeleteObject(rgn);
            return false;
        }
        break;
    }
    }
    if (!rgn) return false;
    if (SetWindowRgn(H(window), rgn, TRUE) == 0) {
        DeleteObject(rgn);
        return false;
    }
    return true;  // the system owns the region now
}

bool PresentLayered(WindowHandle window, const Pixels& px, Point topLeft, int width, int height) {
    if (!window || px.width <= 0 || px.height <= 0) return false;
    HDC screen = GetDC(nullptr);
    bool ok = false;
    {
        DibCanvas canvas(screen, px.width, px.height);
        if (canvas.Ok()) {
            std::transform(px.argb.begin(), px.argb.end(), canvas.bits, Premultiply);
            POINT dst{topLeft.x, topLeft.y}, src{0, 0};
            SIZE size{width ? std::min(width, px.width) : px.width, height ? std::min(height, px.height) : px.height};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ok = UpdateLayeredWindow(H(window), screen, &dst, &size, canvas.dc, &src, 0, &blend, ULW_ALPHA) != FALSE;
        }
    }
    ReleaseDC(nullptr, screen);
    return ok;
}

void ValidateOverlayWindow(WindowHandle window) {
    if (window) ValidateRect(H(window), nullptr);
}

void HideCursorOnThisThread() { ShowCursor(FALSE); }

int ScreenDpiX() {
    HDC dc = GetDC(nullptr);
    const int v = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return v;
}

int ScreenDpiY() {
    HDC dc = GetDC(nullptr);
    const int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v;
}

bool CaptureScreen(const Rect& r, Pixels& out) {
    if (r.Empty()) return false;
    HDC screen = GetDC(nullptr);
    bool ok = false;
    {
        DibCanvas canvas(screen, r.Width(), r.Height());
        if (canvas.Ok() &&
            BitBlt(canvas.dc, 0, 0, r.Width(), r.Height(), screen, r.left, r.top, SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            out = Pixels(r.Width(), r.Height());
            // The screen is opaque; what the copy leaves in the alpha byte is not.
            std::transform(canvas.bits, canvas.bits + out.argb.size(), out.argb.begin(),
                           [](std::uint32_t p) { return p | 0xFF000000u; });
            ok = true;
        }
    }
    ReleaseDC(nullptr, screen);
    return ok;
}

namespace {

// Clipboard viewers and managers (Wine's own among them) open the clipboard
// for a moment after every change; one failed open is not a failure.
constexpr int kClipboardOpenTries = 50;
constexpr DWORD kClipboardRetryMs = 20;

bool OpenClipboardPatiently(HWND owner) {
    for (int i = 0; i < kClipboardOpenTries; ++i) {
        if (OpenClipboard(owner)) return true;
        Sleep(kClipboardRetryMs);
    }
    return false;
}

// Without desktop composition the windows below a hidden overlay must paint
// what it uncovered before the screen holds it. The paint is asked for at
// once; a window that does not answer within the bound is captured as it is.
constexpr UINT kBehindPaintMs = 500;
constexpr DWORD kSurfaceSettleMs = 60;  // Wine pushes window surfaces at most every 50 ms

struct Uncovered {
    RECT area;
    HWND self;
};

BOOL CALLBACK PaintIfUncovered(HWND w, LPARAM lp) {
    const auto* u = reinterpret_cast<const Uncovered*>(lp);
    RECT r, common;
    if (w == u->self || !IsWindowVisible(w) || !GetWindowRect(w, &r) || !IntersectRect(&common, &r, &u->area))
        return TRUE;
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(w, WM_PAINT, 0, 0, SMTO_ABORTIFHUNG, kBehindPaintMs, &ignored);
    return TRUE;
}

template <typename F>
bool Bind(HMODULE m, const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return out != nullptr;
}

// The desktop compositor's two calls, loaded at run time (absent before
// Vista; off under Wine and with classic themes).
struct DwmApi {
    HRESULT(WINAPI* isCompositionEnabled)(BOOL*) = nullptr;
    HRESULT(WINAPI* flush)() = nullptr;
};
const DwmApi& Dwm() {
    static const DwmApi api = [] {
        DwmApi a;
        if (HMODULE m = LoadLibraryW(L"dwmapi.dll")) {
            Bind(m, "DwmIsCompositionEnabled", a.isCompositionEnabled);
            Bind(m, "DwmFlush", a.flush);
        }
        return a;
    }();
    return api;
}

bool CompositionOn() {
    BOOL on = FALSE;
    return Dwm().isCompositionEnabled && SUCCEEDED(Dwm().isCompositionEnabled(&on)) && on && Dwm().flush;
}

}  // namespace

void WaitForScreenBehind(WindowHandle hidden, const Rect& area) {
    if (CompositionOn()) {
        // The compositor keeps every window's picture: the next frame without
        // the overlay is all that is needed.
        Dwm().flush();
        return;
    }
    Uncovered u{{area.left, area.top, area.right, area.bottom}, H(hidden)};
    EnumWindows(PaintIfUncovered, reinterpret_cast<LPARAM>(&u));
    Sleep(kSurfaceSettleMs);
}

bool PutDibOnClipboard(WindowHandle owner, const std::vector<std::uint8_t>& dib) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, dib.size());
    if (!mem) return false;
    if (void* p = GlobalLock(mem)) {
        std::copy(dib.begin(), dib.end(), static_cast<std::uint8_t*>(p));
        GlobalUnlock(mem);
    }
    if (!OpenClipboardPatiently(H(owner))) {
        GlobalFree(mem);
        return false;
    }
    EmptyClipboard();
    const bool ok = SetClipboardData(CF_DIB, mem) != nullptr;
    CloseClipboard();
    if (!ok) GlobalFree(mem);
    return ok;
}

std::u16string DesktopFolder() {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOP, FALSE)) return {};
    return reinterpret_cast<const char16_t*>(path);
}

bool EnsureFolder(const std::u16string& path) {
    return CreateDirectoryW(W(path.c_str()), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CreateNewFile(const std::u16string& path) {
    HANDLE h = CreateFileW(W(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool RemoveFile(const std::u16string& path) { return DeleteFileW(W(path.c_str())) != FALSE; }

namespace {

// GDI+ for the library's own use, started once and kept for the process.
bool StartGdiplus() {
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

bool PngEncoder(CLSID& out) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<std::uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && std::wstring(codecs[i].MimeType) == L"image/png") {
            out = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SavePng(const std::u16string& path, const Pixels& px) {
    if (px.width <= 0 || px.height <= 0 || !StartGdiplus()) return false;
    CLSID png;
    if (!PngEncoder(png)) return false;
    std::vector<std::uint32_t> copy = px.argb;  // GDI+ may read the rows as it encodes
    Gdiplus::Bitmap bitmap(px.width, px.height, px.width * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(copy.data()));
    return bitmap.Save(W(path.c_str()), &png, nullptr) == Gdiplus::Ok;
}

std::u16string LocalDateText() {
    wchar_t buf[49] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"yyyy-MM-dd", buf, 49);
    return reinterpret_cast<const char16_t*>(buf);
}

std::u16string LocalTimeText() {
    wchar_t buf[49] = {};
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"hh'h'mm'm'ss's' tt", buf, 49);
    return reinterpret_cast<const char16_t*>(buf);
}

namespace {

struct MagTransform {
    float v[3][3];
};
struct MagApi {
    BOOL(WINAPI* initialize)() = nullptr;
    BOOL(WINAPI* setTransform)(HWND, MagTransform*) = nullptr;
    BOOL(WINAPI* setFilterList)(HWND, DWORD, int, HWND*) = nullptr;
    BOOL(WINAPI* setSource)(HWND, RECT) = nullptr;
};
constexpr DWORD kFilterModeExclude = 0;

// Loaded once; empty when the system has no magnifier.
const MagApi* Mag() {
    static const MagApi* api = []() -> const MagApi* {
        HMODULE m = LoadLibraryW(L"Magnification.dll");
        if (!m) return nullptr;
        static MagApi a;
        if (!Bind(m, "MagInitialize", a.initialize) || !Bind(m, "MagSetWindowTransform", a.setTransform) ||
            !Bind(m, "MagSetWindowFilterList", a.setFilterList) || !Bind(m, "MagSetWindowSource", a.setSource))
            return nullptr;
        return &a;
    }();
    return api;
}

}  // namespace

WindowHandle CreateMagnifierControl(WindowHandle host, const Rect& c, int corner) {
    const MagApi* mag = Mag();
    if (!mag || !mag->initialize()) return 0;
    HWND control = CreateWindowExW(0, L"Magnifier", L"MagnifierWindow", WS_CHILD | WS_VISIBLE, c.left, c.top,
                                   c.Width(), c.Height(), H(host), nullptr, ThisModule(), nullptr);
    if (!control) return 0;
    if (HRGN rgn = CreateRoundRectRgn(0, 0, c.Width(), c.Height(), corner, corner)) {
        if (!SetWindowRgn(control, rgn, TRUE)) DeleteObject(rgn);
    }
    HWND exclude = H(host);
    mag->setFilterList(control, kFilterModeExclude, 1, &exclude);
    MagTransform zoom = {{{2.0f, 0, 0}, {0, 2.0f, 0}, {0, 0, 1.0f}}};
    mag->setTransform(control, &zoom);
    return reinterpret_cast<WindowHandle>(control);
}

bool SetMagnifierSource(WindowHandle control, const Rect& s) {
    const MagApi* mag = Mag();
    if (!mag || !control) return false;
    return mag->setSource(H(control), RECT{s.left, s.top, s.right, s.bottom}) != FALSE;
}

}  // namespace plat
