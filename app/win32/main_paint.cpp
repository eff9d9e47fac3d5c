// Painting of the main window: artwork, border, logo, texts and the two
// painted buttons, double-buffered.
#include "app/win32/main_dialog.h"
#include "app/win32/tray_state.h"

#include <memory>

namespace tray {

namespace {
constexpr Gdiplus::ARGB kBorder = 0x90808080;
constexpr Gdiplus::ARGB kTitle = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kLink = 0xFF637AFF;
constexpr Gdiplus::ARGB kButtonHighlight = 0x80909090;
constexpr Gdiplus::ARGB kButtonPen = 0xFFB4B4B4;

// "Arial" where the system has it, else the generic sans-serif family.
std::unique_ptr<Gdiplus::Font> MakeFont(float pixels) {
    Gdiplus::FontFamily family(L"Arial");
    if (family.GetLastStatus() == Gdiplus::Ok)
        return std::make_unique<Gdiplus::Font>(&family, pixels, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), pixels,
                                           Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}
}  // namespace

// Painting this window while minimised: the WM_ICONERASEBKGND sent to itself lets the dialog's
// handler erase behind the icon before it is drawn.
void MainDialog::PaintMinimised(HDC dc) {
    SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // Centres the icon in the client area; the +1 rounds odd gaps up, e.g. a client 37 wide and an
    // icon 32 wide give (37 - 32 + 1) / 2 = 3.
    DrawIcon(dc, (rc.right - rc.left - cx + 1) / 2, (rc.bottom - rc.top - cy + 1) / 2, icon_);
}

void MainDialog::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    // A minimised window gets only its icon; EndPaint must still run so the update region is
    // validated.
    if (IsIconic(hwnd_)) {
        PaintMinimised(dc);
        EndPaint(hwnd_, &ps);
        return;
    }
    RECT rc;
    GetClientRect(hwnd_, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Everything is drawn into a memory bitmap the size of the client area and copied to the
    // screen at the end, so the screen never shows a half-drawn frame.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    {
        Gdiplus::Graphics g(mem);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const MainLayout& l = layout_;
        // The background is drawn at its own pixel size from the top-left corner and is not
        // stretched to the client area.
        if (background_) g.DrawImage(background_, 0, 0, background_->GetWidth(), background_->GetHeight());
        Gdiplus::Pen border(Gdiplus::Color(kBorder), 1.0f);
        // The rectangle's width and height reach its far edge inclusively, so w - 1 and h - 1 keep
        // the border inside the bitmap.
        g.DrawRectangle(&border, 0, 0, w - 1, h - 1);
        if (logo_) g.DrawImage(logo_, l.logoX, l.logoY);

        const auto titleFont = MakeFont(l.titleFontPx);
        const auto textFont = MakeFont(l.textFontPx);
        // A copy, so the alignment changes below stay off the shared generic format.
        std::unique_ptr<Gdiplus::StringFormat> format(Gdiplus::StringFormat::GenericTypographic()->Clone());
        format->SetAlignment(Gdiplus::StringAlignmentNear);
        format->SetLineAlignment(Gdiplus::StringAlignmentNear);
        Gdiplus::SolidBrush white{Gdiplus::Color(kTitle)};
        Gdiplus::SolidBrush link{Gdiplus::Color(kLink)};
        g.DrawString(kProgramTitle, -1, titleFont.get(), Gdiplus::PointF(l.titleX, l.titleY), format.get(), &white);
        g.DrawString(kFeedbackLabel, -1, textFont.get(), Gdiplus::PointF(l.feedbackX, l.feedbackY), format.get(),
                     &link);
        // The link's hit rectangle is measured once, at the first paint.
        if (feedback_.left != static_cast<int>(l.feedbackX)) {
            Gdiplus::RectF box;
            g.MeasureString(kFeedbackLabel, -1, textFont.get(), Gdiplus::PointF(l.feedbackX, l.feedbackY),
                            format.get(), &box);
            feedback_ = FeedbackRect(l.scale, box.Width, box.Height);
        }
        format->SetAlignment(Gdiplus::StringAlignmentCenter);
        format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
        // Each layout box holds x, y, width and height in that order.
        auto box = [](const float (&b)[4]) { return Gdiplus::RectF(b[0], b[1], b[2], b[3]); };
        g.DrawString(kThumbLabel, -1, textFont.get(), box(l.thumbBox), format.get(), &white);
        g.DrawString(kTiltLabel, -1, textFont.get(), box(l.tiltBox), format.get(), &white);

        // The highlight square shows only while the mouse is over one of the two painted buttons.
        if (hover_ == kHitHide || hover_ == kHitMinimise) {
            const FloatSquare sq = ButtonHighlight(l, w, hover_);
            Gdiplus::SolidBrush highlight{Gdiplus::Color(kButtonHighlight)};
            g.FillRectangle(&highlight, sq.left, sq.top, sq.side, sq.side);
        }
        // With inset m and side n, the two crossing lines draw an X in the top-right square, and
        // the third line is the bar of the square to its left; e.g. w=400, m=8, n=12 puts the X at
        // x 380..392, y 8..20 and the bar at x 360..372, y 20.
        const float m = l.buttonInset, n = l.buttonSide, fw = static_cast<float>(w);
        Gdiplus::Pen pen(Gdiplus::Color(kButtonPen), l.penWidth);
        g.DrawLine(&pen, fw - m - n, m, fw - m, n + m);
        g.DrawLine(&pen, fw - m - n, n + m, fw - m, m);
        g.DrawLine(&pen, fw - 2 * m - 2 * n, n + m, fw - 2 * m - n, n + m);
    }
    // Only the invalid part of the buffer is copied to the screen.
    const RECT& u = ps.rcPaint;
    BitBlt(dc, u.left, u.top, u.right - u.left + 1, u.bottom - u.top + 1, mem, u.left, u.top, SRCCOPY);
    // The old bitmap is put back first because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(hwnd_, &ps);
}

}  // namespace tray
