// A self-drawn popup menu: a topmost, layered, borderless window from dialog
// template 134 that lists items (image, text, separators, items that open a
// cascaded sub-list), highlights the row under the mouse, fades in, scrolls
// with the wheel, and reports a click by calling a handler on a thread of
// its own and posting a message to its parent.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/scroll_animator.h"

namespace tray {

struct ItemListEntry {
    int index = 0;      // position in the full item array (written by the list)
    int command = 0;    // handed to the click handler; for a sub-list item, its group
    wchar_t text[128] = {};
    int group = 0;      // the list shows the items of its own group
    Gdiplus::Bitmap* image = nullptr;  // not owned
    int kind = kItemNormal;
    int reserved[2] = {};
};

using AjClickHandler = void (*)(int listValue, ItemListEntry item);

// Messages of the list: sent to it (show it shortly), posted by it to its
// parent on a click (wParam = item index, lParam = list value).
inline constexpr UINT kListShowSoon = 12180;
inline constexpr UINT kListClicked = 12181;
// Sent to the list from other threads to hide it on its own thread.
inline constexpr UINT kListHide = WM_APP + 1;

class AjItemList {
public:
    explicit AjItemList(int listValue);
    ~AjItemList();
    AjItemList(const AjItemList&) = delete;
    AjItemList& operator=(const AjItemList&) = delete;

    bool Create(HINSTANCE instance, HWND parent);
    void SetItems(const std::vector<ItemListEntry>& items, int group);
    void Show(int x, int y, int listValue, float factor, int width);
    void Hide();
    void Destroy();
    bool IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
    HWND Window() const { return hwnd_; }
    ScrollState ScrollPosition() const { return animator_.Snapshot(); }
    bool AnimationRunning() const { return animator_.Running(); }
    int Hover() const { return hover_; }

    // Look, set by the owner before showing.
    AjClickHandler clickHandler = nullptr;
    Gdiplus::Bitmap* texture = nullptr;  // not owned
    Gdiplus::ARGB backgroundColour = 0xFF000000;
    Gdiplus::ARGB hoverColour = 0xFF000000;
    Gdiplus::ARGB textColumnColour = 0xFF000000;
    Gdiplus::ARGB textColour = 0xFF000000;
    std::wstring fontFamily = L"Tahoma";
    int side = 0;  // sub-lists open 0 right, 1 left

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool Handle(UINT msg, WPARAM wp, LPARAM lp);
    void OnTimer(UINT_PTR id);
    void OnMouseMove(int x, int y);
    void OnButton();
    void OnLButtonUp();
    void OnWheel(int delta);
    void Select(int row);
    std::vector<int> RowHeights() const;
    void UpdateTitle();

    // item_list_paint.cpp
    void Render(HDC target);

    HINSTANCE instance_ = nullptr;
    HWND hwnd_ = nullptr;
    int listValue_;
    std::vector<ItemListEntry> all_, shown_;
    int group_ = 0;
    POINT position_ = {};
    float factor_ = 0.8f;
    ListMetrics metrics_;
    bool cursorForced_ = false;
    int hover_ = -1;
    int alpha_ = 0;
    std::unique_ptr<AjItemList> child_;
    ScrollAnimator animator_;
};

}  // namespace tray
