// The popup list under Wine: placement in the real work area, cascaded
// sub-lists, the click handler on its own thread with the message to the
// parent, wheel scrolling, and the end of its animation thread.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <vector>

#include "app/win32/dialog_answer.h"
#include "app/win32/item_list.h"
#include "resource_ids.h"

namespace tray {
namespace {

// Copies at most 127 characters of the label; the defaults make a plain item in group 0 with
// command 0.
ItemListEntry Item(const wchar_t* text, int kind = kItemNormal, int group = 0, int command = 0) {
    ItemListEntry db;
    std::wcsncpy(db.text, text, 127);
    db.kind = kind;
    db.group = group;
    db.command = command;
    return db;
}

// SPI_GETWORKAREA reports the primary monitor's work area, and the placement checks below compare
// against it.
RECT WorkArea() {
    RECT wa = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    return wa;
}

// Pumps this thread's messages until the condition holds or the time passes.
template <typename Condition>
bool PumpUntil(Condition done, DWORD ms = 5000) {
    // The deadline uses wrapping tick arithmetic: end − GetTickCount() read as a signed int stays
    // right when the tick count rolls over.
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        MSG msg;
        // Messages posted to the parent window here are only delivered while this thread
        // dispatches them.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

// OnClick writes these on the handler's thread and the test thread reads them, hence the atomics;
// −1 and 0 mean nothing arrived yet.
std::atomic<int> g_clicks{0};
std::atomic<DWORD> g_clickThread{0};
std::atomic<int> g_clickedCommand{-1};
std::atomic<int> g_clickedList{-1};
std::atomic<int> g_postedIndex{-1};

// listValue is the third argument given to Show (3 in the click test), and item is the clicked
// entry, passed by value.
void OnClick(int listValue, ItemListEntry item) {
    g_clickThread = GetCurrentThreadId();
    g_clickedCommand = item.command;
    g_clickedList = listValue;
    ++g_clicks;
}

// kListClicked carries the clicked row's index in wParam.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kListClicked) g_postedIndex = static_cast<int>(wp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class ItemListTest : public ::testing::Test {
protected:
    // GDI+ starts before the list is created, and TearDown shuts it down only after the list is
    // destroyed.
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ItemListTestParent";
        // Later tests fail to register the class because it already exists, and CreateWindowExW
        // still finds it.
        RegisterClassW(&wc);
        parent_ = CreateWindowExW(0, wc.lpszClassName, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        ASSERT_TRUE(list_.Create(GetModuleHandleW(nullptr), parent_));
        list_.clickHandler = OnClick;
    }
    void TearDown() override {
        list_.Destroy();
        DestroyWindow(parent_);
        Gdiplus::GdiplusShutdown(token_);
    }
    RECT ListRect() const {
        RECT r = {};
        GetWindowRect(list_.Window(), &r);
        return r;
    }
    // Moves the mouse over row `row` (rows of 100, separators of 24, from 4).
    void HoverAt(HWND w, int y) { SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(50, y)); }

    ULONG_PTR token_ = 0;
    HWND parent_ = nullptr;
    AjItemList list_{1};
};

// At factor 1 the list is 600 wide, and it fits, so it sits exactly at the requested point.
TEST_F(ItemListTest, ShowsAtThePointOrInsideTheWorkArea) {
    list_.SetItems({Item(L"One"), Item(L"", kItemSeparator), Item(L"Two")}, 0);
    list_.Show(10, 20, 1, 1.0f, 0);
    RECT r = ListRect();
    // 24 + 100 + 24 + 100 high, 600 wide.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 248);
    EXPECT_TRUE(IsWindowVisible(list_.Window()));
    EXPECT_TRUE(GetWindowLongPtrW(list_.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);

    const RECT wa = WorkArea();
    // Near the bottom-right corner the list is moved back inside: its bottom meets the work area's
    // bottom and its right lands one past the right edge, as in the portable layout's right-edge
    // case.
    list_.Show(wa.right - 5, wa.bottom - 5, 1, 1.0f, 0);
    r = ListRect();
    EXPECT_EQ(r.bottom, wa.bottom);
    EXPECT_EQ(r.right, wa.right + 1);
    list_.Hide();
    EXPECT_FALSE(IsWindowVisible(list_.Window()));
}

TEST_F(ItemListTest, SubListOpensBesideItsRowWithItsGroup) {
    list_.SetItems({Item(L"First"), Item(L"More", kItemSubList, 0, 5), Item(L"Inner one", kItemNormal, 5, 51),
                    Item(L"Inner two", kItemNormal, 5, 52), Item(L"Elsewhere", kItemNormal, 6)},
                   0);
    list_.Show(0, 0, 1, 0.5f, 0);  // rows of 50, 300 wide
    // y = 4 + 50 + 10 falls inside row 1, the "More" row, whose command 5 names the group the
    // sub-list shows; group 6's entry stays out.
    HoverAt(list_.Window(), 4 + 50 + 10);
    // The child is found as a dialog-class window titled with its items joined by " | ".
    HWND child = FindWindowW(L"#32770", L"Inner one | Inner two");
    ASSERT_NE(child, nullptr) << "the sub-list lists the items of group 5 only";
    EXPECT_TRUE(IsWindowVisible(child));
    RECT c = {};
    GetWindowRect(child, &c);
    const RECT p = ListRect();
    // The child overlaps the parent by 11 pixels, as in PlaceChild's cases, and its top lines up
    // with the hovered row, 4 + 50 below the parent's top.
    EXPECT_EQ(c.left, p.right - 11);
    EXPECT_EQ(c.top, p.top + 4 + 50);
    // Another row hides it again.
    HoverAt(list_.Window(), 4 + 10);
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(ItemListTest, ClickRunsTheHandlerOnAThreadAndTellsTheParent) {
    list_.SetItems({Item(L"Show", kItemNormal, 0, 7), Item(L"", kItemSeparator), Item(L"Quit", kItemNormal, 0, 8)},
                   0);
    list_.Show(0, 0, 3, 1.0f, 0);
    // With padding 4, "Show" 100 high and the separator 24, y = 4 + 100 + 24 + 10 lies in row 2,
    // "Quit", whose command is 8.
    HoverAt(list_.Window(), 4 + 100 + 24 + 10);
    ASSERT_EQ(list_.Hover(), 2);
    SendMessageW(list_.Window(), WM_LBUTTONUP, 0, MAKELPARAM(50, 4 + 100 + 24 + 10));
    // The handler's results and the parent's posted index arrive asynchronously, so messages are
    // pumped until both are seen or five seconds pass.
    ASSERT_TRUE(PumpUntil([] { return g_clicks.load() == 1 && g_postedIndex.load() == 2; }));
    EXPECT_EQ(g_clickedCommand.load(), 8);
    EXPECT_EQ(g_clickedList.load(), 3);
    EXPECT_NE(g_clickThread.load(), GetCurrentThreadId());
    EXPECT_TRUE(IsWindowVisible(list_.Window()));  // a click closes nothing by itself

    // A separator is no click.
    HoverAt(list_.Window(), 4 + 100 + 5);
    // y = 4 + 100 + 5 lies in the separator row.
    SendMessageW(list_.Window(), WM_LBUTTONUP, 0, MAKELPARAM(50, 4 + 100 + 5));
    // Nothing ends this wait early, so it runs the full 300 ms and gives a stray click time to
    // reach g_clicks.
    PumpUntil([] { return false; }, 300);  // what a click would have done has had its time
    EXPECT_EQ(g_clicks.load(), 1);
}

TEST_F(ItemListTest, WheelScrollsRowByRowAndTheThreadEndsWithTheList) {
    std::vector<ItemListEntry> items;
    for (int i = 0; i < 40; ++i) items.push_back(Item(L"Row"));
    list_.SetItems(items, 0);
    list_.Show(0, 0, 1, 1.0f, 0);  // taller than any work area: cut to whole rows
    const RECT r = ListRect();
    // The height minus the 24 padding must be a whole number of 100-pixel rows.
    EXPECT_EQ((r.bottom - r.top - 24) % 100, 0);
    EXPECT_TRUE(list_.AnimationRunning());
    // A negative delta moves toward the user, so three notches scroll three rows down and the
    // state settles at firstShown and target 3 with offset 0.
    for (int i = 0; i < 3; ++i) SendMessageW(list_.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    ASSERT_TRUE(PumpUntil([&] { return !NeedsStep(list_.ScrollPosition()); }));
    EXPECT_EQ(list_.ScrollPosition(), (ScrollState{3, 3, 0}));
    // One notch the other way scrolls back one row.
    SendMessageW(list_.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    ASSERT_TRUE(PumpUntil([&] { return !NeedsStep(list_.ScrollPosition()); }));
    EXPECT_EQ(list_.ScrollPosition(), (ScrollState{2, 2, 0}));
    // Destroying the list also ends its animation thread.
    list_.Destroy();
    EXPECT_FALSE(list_.AnimationRunning());
}

// A dialog procedure that answers as the main window does: the drag icon
// as its own return value, other handled messages through DWLP_MSGRESULT.
constexpr UINT kAskAnswer = WM_APP + 7;
// AnsweringProc reads this; the test loads it before the dialog is created.
HICON g_dragIcon = nullptr;

// For WM_QUERYDRAGICON a dialog procedure's return value is the message result itself, while for
// most messages the result is read from DWLP_MSGRESULT; DialogAnswer is checked to give each of
// the two its proper route.
INT_PTR CALLBACK AnsweringProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_QUERYDRAGICON) return DialogAnswer(hwnd, msg, reinterpret_cast<LRESULT>(g_dragIcon));
    if (msg == kAskAnswer) return DialogAnswer(hwnd, msg, 4242);
    return FALSE;
}

TEST(DialogAnswer, DragIconIsTheProceduresReturnValueOtherAnswersTheMessageResult) {
    g_dragIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // the system's application icon
    ASSERT_NE(g_dragIcon, nullptr);
    // The IDD_ITEM_LIST template only hosts AnsweringProc here, with no owner.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ITEM_LIST), nullptr,
                                     AnsweringProc, 0);
    ASSERT_NE(dialog, nullptr);
    // SendMessageW returns what the dialog manager reports: the icon directly, and 4242 through
    // DWLP_MSGRESULT.
    EXPECT_EQ(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(g_dragIcon));
    EXPECT_EQ(SendMessageW(dialog, kAskAnswer, 0, 0), 4242);
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace tray
