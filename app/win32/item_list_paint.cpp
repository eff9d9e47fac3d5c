// Painting of the popup list: soft edge, background, rows, and the push of
// the layered window's pixels.
#include "app/win32/item_list.h"

#include <memory>

#include "devicelib/amlib.h"

namespace tray {

namespace {
// Colours for the gradient used when no texture is set, for the separator line pair drawn one
// pixel apart, and for the sub-list arrow.
constexpr Gdiplus::ARGB kGradientTop = 0xFF787878;
constexpr Gdiplus::ARGB kGradientBottom = 0xFF3C3C3C;
constexpr Gdiplus::ARGB kSeparatorLight = 0x7A7A7A7A;
constexpr Gdiplus::ARGB kSeparatorDark = 0x7A202020;
constexpr Gdiplus::ARGB kArrow = 0xFA000000;

// Fills a rounded rectangle built by AM_MISC_CreateRoundPath, with the figure closed before
// filling.
void FillRound(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, int x, int y, int w, int h, int corner) {
    Gdiplus::GraphicsPath path;
    AM_MISC_CreateRoundPath(path, x, y, w, h, corner, 0);
    path.CloseFigure();
    g.FillPath(&brush, &path);
}

// A family name whose FontFamily does not report Ok falls back to the generic sans-serif family at
// the same pixel size.
std::unique_ptr<Gdiplus::Font> MakeFont(const std::wstring& familyName, float pixels) {
    Gdiplus::FontFamily family(familyName.c_str());
    if (family.GetLastStatus() == Gdiplus::Ok)
        return std::make_unique<Gdiplus::Font>(&family, pixels, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), pixels,
                                           Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}
}  // namespace

// Draws into a 32-bit top-down DIB section (negative height), two pixels larger than the client.
// Only w by h is pushed to the layered window with per-pixel alpha and copied to target when one
// is given. An empty client returns before any GDI object is made.
void AjItemList::Render(HDC target) {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    const int w = rc.right, h = rc.bottom;
    if (w <= 0 || h <= 0) return;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w + 2;
    bi.bmiHeader.biHeight = -(h + 2);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    {
        Gdiplus::Graphics g(mem);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);

        // A soft dark edge, four pixels wide, under the list's own rounded body.
        for (int i = 0; i < 4; ++i) {
            // Four stacked rings: ring i is inset i pixels with corner 7 - i and alpha (i + 1) *
            // 0x10 in its top byte. Ring 0 is 0x10 at full size and ring 3 is 0x40 inset 3, so
            // overlapping fills darken toward the body.
            Gdiplus::SolidBrush edge(Gdiplus::Color(static_cast<Gdiplus::ARGB>((i + 1) * 0x10) << 24 | 0x101010));
            FillRound(g, edge, i, i, w - 2 * i, h - 2 * i, 7 - i);
        }
        // Clips everything after it to a rounded rectangle inset 4, inside the soft edge.
        Gdiplus::GraphicsPath clip;
        AM_MISC_CreateRoundPath(clip, 4, 4, w - 8, h - 8, 3, 0);
        clip.CloseFigure();
        g.SetClip(&clip);

        const float f = factor_;
        const auto [margin, imageColumn, textLeft, imageSide] = ComputeListColumns(f);
        Gdiplus::SolidBrush column{Gdiplus::Color(textColumnColour)};
        if (texture) {
            Gdiplus::TextureBrush tiles(texture);
            g.FillRectangle(&tiles, 0, 0, w + 1, h + 1);
            g.FillRectangle(&column, margin + imageColumn, 0, w + 1 - imageColumn, h + 1);
        } else {
            Gdiplus::LinearGradientBrush gradient(Gdiplus::Point(0, 0), Gdiplus::Point(w, h),
                                                  Gdiplus::Color(kGradientTop), Gdiplus::Color(kGradientBottom));
            g.FillRectangle(&gradient, 0, 0, w + 1, h + 1);
            g.FillRectangle(&column, margin + imageColumn, 0, w + 1 - 32, h + 1);
        }

        const auto font = MakeFont(fontFamily, static_cast<float>(metrics_.fontSize));
        const auto smallFont = MakeFont(fontFamily, 0.8f * metrics_.fontSize);
        std::unique_ptr<Gdiplus::StringFormat> format(Gdiplus::StringFormat::GenericTypographic()->Clone());
        format->SetTrimming(Gdiplus::StringTrimmingWord);
        format->SetAlignment(Gdiplus::StringAlignmentNear);
        format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
        Gdiplus::SolidBrush text{Gdiplus::Color(textColour)};

        // The placeholder depends on all_, not shown_; a group with no items in a non-empty list
        // draws no rows and no placeholder.
        if (all_.empty()) {
            g.DrawString(L"No item", -1, font.get(),
                         Gdiplus::RectF(0, 0, static_cast<float>(w), static_cast<float>(h)), format.get(), &text);
        } else {
            const ScrollState scroll = animator_.Snapshot();
            const std::vector<int> heights = RowHeights();
            // Drawing starts one row above firstShown, with y moved up by that row's height, so a
            // row partly scrolled off the top still shows. With firstShown 3, offset -5 and
            // heights[2] 24, row 2 starts at y = -29.
            int row = scroll.firstShown - 1 < 0 ? 0 : scroll.firstShown - 1;
            int y = scroll.offset;
            if (scroll.firstShown > 0 && row < static_cast<int>(heights.size())) y -= heights[row];
            Gdiplus::SolidBrush hover{Gdiplus::Color(hoverColour)};
            Gdiplus::SolidBrush arrow{Gdiplus::Color(kArrow)};
            // Stops at the first row whose bottom would pass h + 1 - margin, so a row that would
            // be cut at the bottom is left out.
            for (; row < static_cast<int>(shown_.size()) && (h + 1) - margin >= y + heights[row]; ++row) {
                const ItemListEntry& item = shown_[row];
                if (item.kind == kItemSeparator) {
                    const int mid = y + metrics_.separatorHeight / 2 + margin;
                    const int right = static_cast<int>(w + 1 - f * 32);
                    Gdiplus::Pen light(Gdiplus::Color(kSeparatorLight), 1), dark(Gdiplus::Color(kSeparatorDark), 1);
                    g.DrawLine(&light, textLeft, mid - 1, right, mid - 1);
                    g.DrawLine(&dark, textLeft, mid, right, mid);
                } else {
                    const int rh = metrics_.rowHeight;
                    if (row == hover_) {
                        // The hover fill is inset one pixel inside the margin on each side: width
                        // w - 2 * margin - 2 and height rh - 2.
                        FillRound(g, hover, margin + 1, margin + y + 1, w + 1 - margin - 2 - (margin + 1),
                                  rh + margin + y - 1 - (margin + y + 1), 2);
                    }
                    if (item.image)
                        g.DrawImage(item.image, (imageColumn - imageSide) / 2 + margin + 1,
                                    y + (rh - imageSide) / 2 + margin, imageSide, imageSide);
                    if (item.kind == kItemSubList) {
                        const int m = y + rh / 2 + 3;
                        const Gdiplus::Point tri[3] = {{w - 11, m}, {w - 19, m + 5}, {w - 19, m - 5}};
                        g.FillPolygon(&arrow, tri, 3);
                    }
                    // UsesSmallRowFont chooses, per text, the font at 0.8 of the normal size.
                    Gdiplus::Font* rowFont = UsesSmallRowFont(reinterpret_cast<const char16_t*>(item.text))
                                                 ? smallFont.get() : font.get();
                    Gdiplus::FontFamily family;
                    rowFont->GetFamily(&family);
                    const float lineHeight = rowFont->GetHeight(96.0f);
                    // shift is half the gap between the line height at 96 DPI and the em size, and
                    // moves the text rectangle down by that amount.
                    const float shift = (lineHeight - rowFont->GetSize()) / 2;
                    format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
                    g.DrawString(item.text, -1, rowFont,
                                 Gdiplus::RectF(static_cast<float>(textLeft), y + shift,
                                                static_cast<float>(w - imageColumn), static_cast<float>(rh)),
                                 format.get(), &text);
                }
                y += heights[row];
            }
        }
    }
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    // alpha_ is the constant alpha combined with the per-pixel alpha; without the layered style
    // nothing is pushed and only the BitBlt to target shows the frame.
    if (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) {
        POINT src = {0, 0}, dst = {wr.left, wr.top};
        SIZE size = {w, h};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha_), AC_SRC_ALPHA};
        UpdateLayeredWindow(hwnd_, screen, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA);
    }
    if (target) BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the DIB section is deleted, then the memory DC and
    // screen DC are released.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace tray
