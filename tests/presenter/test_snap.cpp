/*
 * Tests the screen-snip overlay against a simulated screen filled by Pattern, so every copied
 * pixel can be traced back to its source position with PatternAt. Dragging a rectangle, or drawing
 * a lasso, copies the selection to the clipboard as a DIB. A right-button release instead saves it
 * as a PNG in a "Screen Snap" folder on the desktop. The tests check the copy's size and its
 * corner pixels, the overlay's dimming afterwards, and file naming when two saves collide. They
 * also cover what happens when a PNG write fails.
 */
#include <gtest/gtest.h>

#include "devicelib/presenter/snap.h"
#include "overlay_fixture.h"
#include "platform/window_system.h"

namespace {

using namespace overlay_test;

// A pattern whose every pixel tells where it came from.
plat::Pixels Pattern(int w, int h) {
    plat::Pixels px(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>((x & 0xFFF) << 12 | (y & 0xFFF));
    return px;
}

// Same formula as Pattern. For example, 157,153 gives 0xFF09D099: x 0x9D shifted 12 bits, y 0x99.
std::uint32_t PatternAt(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((x & 0xFFF) << 12 | (y & 0xFFF)); }

std::uint32_t DibPixel(const std::vector<std::uint8_t>& dib, int x, int y) {
    // Width and height are read from the low 16 bits of header bytes 4 and 8.
    const int w = dib[4] | dib[5] << 8, h = dib[8] | dib[9] << 8;
    // Pixel data starts after the 40-byte header. Rows are stored bottom-up, so row y sits at
    // h-1-y, four bytes per pixel.
    const std::size_t at = 40 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
    return static_cast<std::uint32_t>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24);
}

void DragRectangle(plat::Point from, plat::Point to) {
    Press(from, plat::kRawLeftDown);
    // Twenty evenly spaced moves using integer division. From 100,120 to 300,270, the fifth move
    // goes to 150,157.
    for (int i = 1; i <= 20; ++i)
        MoveTo({from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20});
    Press(to, plat::kRawLeftUp);
}

class Snap : public ::testing::Test {
protected:
    // Every test starts from a 1920 by 1080 pattern screen.
    void SetUp() override { sim::SetScreen(Pattern(1920, 1080)); }
};

TEST_F(Snap, RectangleLandsOnTheClipboardAsExactlyThatRectangle) {
    sim::SetDesktopFolder(u"C:\\Users\\me\\Desktop");
    plat::SetCursorPosition({50, 50});
    AM_ToggleSnap(1, 0);
    const auto ws = WindowsTitled(u"DHLPWIN");
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_TRUE(plat::WindowIsVisible(ws[0]));
    EXPECT_EQ(plat::WindowExStyle(ws[0]), plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleToolWindow);
    EXPECT_EQ(sim::CursorConfinement(), (plat::Rect{0, 0, 1920, 1080}));
    DragRectangle({100, 120}, {300, 270});
    ASSERT_TRUE(WaitFor([] { return !sim::ClipboardDib().empty(); }));
    const std::vector<std::uint8_t> dib = sim::ClipboardDib();
    EXPECT_EQ(sim::ClipboardOwner(), ws[0]);
    // 300-100 by 270-120 pixels at four bytes each, plus the header bytes.
    ASSERT_EQ(dib.size(), 200u * 150u * 4u + 52u);
    // The left and top edges are inclusive and the right and bottom edges exclusive, so the last
    // pixel comes from 299,269.
    EXPECT_EQ(DibPixel(dib, 0, 0), PatternAt(100, 120));
    EXPECT_EQ(DibPixel(dib, 199, 149), PatternAt(299, 269));
    EXPECT_EQ(DibPixel(dib, 57, 33), PatternAt(157, 153));
    // The overlay was hidden for the copy and is back.
    EXPECT_TRUE(plat::WindowIsVisible(ws[0]));
    // Afterwards the outside of the rectangle is dimmed.
    EXPECT_TRUE(WaitFor([&] { return PresentedPixel(ws[0], 50, 50) == 0xB4000000u; }));
    EXPECT_EQ(PresentedPixel(ws[0], 200, 200), 0x01000000u);
    // The rectangle kept at most 10 path points, yet followed the cursor.
    const presenter::SnapCopy s = presenter::CurrentSnap();
    EXPECT_LE(s.selection.path.size(), 14u);  // 10 while dragging, 4 closing the loop
    EXPECT_EQ(s.selection.current, (plat::Point{300, 270}));
    // A clipboard snap makes the desktop's snap folder too, and no file.
    EXPECT_EQ(sim::Folders(), std::vector<std::u16string>{u"C:\\Users\\me\\Desktop\\Screen Snap"});
    EXPECT_TRUE(sim::Files().empty());
}

TEST_F(Snap, RightClickSavesAPngAndASecondSaveInTheSameSecondGetsItsOwnName) {
    sim::SetDesktopFolder(u"C:\\Users\\me\\Desktop");
    // A fixed local time puts both saves in the same second, so their names collide.
    sim::SetLocalDateTime(u"2026-12-12", u"10h11m12s PM");
    plat::SetCursorPosition({50, 50});
    AM_ToggleSnap(1, 0);
    DragRectangle({10, 20}, {74, 52});
    // A right-button release saves the current selection as a PNG.
    Press({80, 80}, plat::kRawRightUp);
    ASSERT_TRUE(WaitFor([] { return sim::Files().size() == 1 && sim::Files().begin()->second.has_value(); }));
    Press({80, 80}, plat::kRawRightUp);
    ASSERT_TRUE(WaitFor([] {
        const auto f = sim::Files();
        return f.size() == 2 && f.rbegin()->second.has_value() && f.begin()->second.has_value();
    }));
    const auto files = sim::Files();
    const std::u16string base = u"C:\\Users\\me\\Desktop\\Screen Snap\\screen_2026-12-12_10h11m12s PM";
    ASSERT_TRUE(files.count(base + u".png"));
    ASSERT_TRUE(files.count(base + u" (2).png"));
    // Both files hold the same 64 by 32 selection, cut from 10,20 to 74,52.
    for (const auto& [name, px] : files) {
        ASSERT_TRUE(px);
        EXPECT_EQ(px->width, 64);
        EXPECT_EQ(px->height, 32);
        EXPECT_EQ(px->At(0, 0), PatternAt(10, 20));
        EXPECT_EQ(px->At(63, 31), PatternAt(73, 51));
    }
    EXPECT_EQ(sim::Folders(), std::vector<std::u16string>{u"C:\\Users\\me\\Desktop\\Screen Snap"});
}

TEST_F(Snap, LassoIsTransparentOutsideTheLoop) {
    plat::SetCursorPosition({400, 400});
    AM_ToggleSnap(0, 0);
    // A triangle: (100,100) -> (300,100) -> (100,300), closed by the release.
    Press({100, 100}, plat::kRawLeftDown);
    // Ten moves along the top edge, then ten down the diagonal back to x 100.
    for (int i = 1; i <= 10; ++i) MoveTo({100 + 20 * i, 100});
    for (int i = 1; i <= 10; ++i) MoveTo({300 - 20 * i, 100 + 20 * i});
    Press({100, 300}, plat::kRawLeftUp);
    ASSERT_TRUE(WaitFor([] { return !sim::ClipboardDib().empty(); }));
    const std::vector<std::uint8_t> dib = sim::ClipboardDib();
    // The copy is the triangle's 200 by 200 bounding box.
    ASSERT_EQ(dib.size(), 200u * 200u * 4u + 52u);
    EXPECT_EQ(DibPixel(dib, 20, 20), PatternAt(120, 120));  // inside
    // Local 180,180 is screen 280,280. There x+y = 560, which is beyond the diagonal x+y = 400.
    EXPECT_EQ(DibPixel(dib, 180, 180), 0u);                 // outside the diagonal
    const auto window = WindowsTitled(u"DHLPWIN")[0];
    EXPECT_TRUE(WaitFor([&] { return PresentedPixel(window, 280, 280) == 0xB4000000u; }));
    EXPECT_EQ(PresentedPixel(window, 120, 120), 0x01000000u);
}

TEST_F(Snap, LassoRightClickBeforeAnySelectionSavesTheWholeMonitor) {
    sim::AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    sim::AddMonitor({1920, 0, 2720, 600}, {1920, 0, 2720, 600});
    sim::SetScreen(Pattern(2720, 1080));
    plat::SetCursorPosition({2000, 300});
    AM_ToggleSnap(0, 0);
    // With no selection made yet, the right click saves the whole monitor under the cursor.
    Press({2000, 300}, plat::kRawRightUp);
    ASSERT_TRUE(WaitFor([] { return sim::Files().size() == 1 && sim::Files().begin()->second.has_value(); }));
    const plat::Pixels px = *sim::Files().begin()->second;
    EXPECT_EQ(px.width, 800);
    EXPECT_EQ(px.height, 600);
    EXPECT_EQ(px.At(0, 0), PatternAt(1920, 0));
    EXPECT_EQ(sim::Captures().back(), (plat::Rect{1920, 0, 2720, 600}));
}

TEST_F(Snap, ToggleHidesAndSaveBeforeTheFirstToggleDoesNothing) {
    // A save made before the overlay has ever been shown captures nothing.
    AM_SaveSnap(am_wstring(u"ignored"), 1);
    EXPECT_TRUE(sim::Captures().empty());
    AM_ToggleSnap(1, 0);
    const auto window = WindowsTitled(u"DHLPWIN")[0];
    // Toggling again hides the overlay and releases the cursor.
    AM_ToggleSnap(1, 0);
    EXPECT_FALSE(plat::WindowIsVisible(window));
    EXPECT_FALSE(sim::CursorConfinement());
    AM_ToggleSnap(1, 1);
    EXPECT_FALSE(plat::WindowIsVisible(window));
}

TEST_F(Snap, AFailedPngWriteLeavesNoEmptyFileAndFreesTheName) {
    sim::FailPngWrites(true);
    AM_ToggleSnap(1, 0);
    // With PNG writing failing, the save leaves no file behind, not even an empty one.
    AM_SaveSnap(am_wstring(), 0);
    EXPECT_TRUE(sim::Files().empty());
    sim::FailPngWrites(false);
    // The retry gets the plain base name with no " (2)", since the failed save freed it.
    AM_SaveSnap(am_wstring(), 0);
    const auto files = sim::Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first.substr(files.begin()->first.size() - 6), u"PM.png");
    EXPECT_TRUE(files.begin()->second.has_value());
}

}  // namespace
