// The popup list's life, placement and input. Painting is in
// item_list_paint.cpp; the scroll animation runs in a ScrollAnimator.
#include "app/win32/item_list.h"

#include <cwchar>

#include "platform/guarded.h"
#include "resource_ids.h"

namespace tray {

namespace {
// Timer ids on the list window, all handled in OnTimer; a timer set with SetTimer keeps firing
// until its case calls KillTimer.
enum : UINT_PTR {
    kTimerShowSoon = 1,     // 10 ms, while waiting to show again
    kTimerRepaintAfterShow = 2,
    kTimerWheel = 3,        // restarted on each wheel step; it only stops itself
    kTimerFade = 4,
};

// Uses the work area of the monitor under the cursor rather than the list window's own monitor, so
// both a new list (PlaceList) and a sub-list (PlaceChild) land on the screen the user is pointing
// at.
IntRect WorkAreaAtCursor() {
    POINT cursor = {};
    GetCursorPos(&cursor);
    MONITORINFO mi = {sizeof mi};
    GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi);
    return {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

// One click's data, allocated on the UI thread and owned by the click thread; the item is held by
// value, so the thread does not read shown_, which SetItems or Destroy may clear meanwhile.
struct ClickJob {
    AjClickHandler handler;
    int listValue;
    ItemListEntry item;
};

// Thread entry for a click: calls the handler with the copied list value and item, then frees the
// job.
DWORD WINAPI RunClickHandler(LPVOID p) try {
    ClickJob* job = static_cast<ClickJob*>(p);
    job->handler(job->listValue, job->item);
    delete job;
    return 0;
} catch (...) {
    return plat::Contained<DWORD>(0);
}
}  // namespace

// The animator's repaint callback only invalidates; copying hwnd_ to a local first means a list
// with no window (before Create, after Destroy) is skipped.
AjItemList::AjItemList(int listValue)
    : listValue_(listValue), animator_([this] {
          if (HWND w = hwnd_) InvalidateRect(w, nullptr, FALSE);
      }) {}

AjItemList::~AjItemList() { Destroy(); }

// The object reaches DialogProc through WM_INITDIALOG, but hwnd_ is set only after
// CreateDialogParamW returns, so DialogProc drops every message sent during creation.
bool AjItemList::Create(HINSTANCE instance, HWND parent) {
    instance_ = instance;
    hwnd_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_ITEM_LIST), parent, DialogProc,
                               reinterpret_cast<LPARAM>(this));
    return hwnd_ != nullptr;
}

// Order matters: the child goes first, and the animator is stopped before the rows are cleared so
// its callback stops. hwnd_ is nulled before DestroyWindow, so DialogProc's hwnd_ check ignores
// messages sent while the window is being destroyed.
void AjItemList::Destroy() {
    if (child_) child_->Destroy();
    animator_.Stop();  // wakes the thread if it sleeps and waits for it
    all_.clear();
    shown_.clear();
    if (hwnd_) {
        HWND w = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(w);
    }
}

// all_ keeps every item with index rewritten to its position, and shown_ copies those of the
// group. For groups {0,0,5,0} with group 0, shown_ holds indices 0, 1 and 3; a click posts that
// all_ index, not the row number.
void AjItemList::SetItems(const std::vector<ItemListEntry>& items, int group) {
    all_ = items;
    group_ = group;
    shown_.clear();
    for (std::size_t i = 0; i < all_.size(); ++i) {
        all_[i].index = static_cast<int>(i);
        if (all_[i].group == group) shown_.push_back(all_[i]);
    }
    animator_.SetRows(RowHeights());
    UpdateTitle();
}

// One height per shown row, from its kind and the current metrics_; recomputed each call because
// Show replaces metrics_.
std::vector<int> AjItemList::RowHeights() const {
    std::vector<int> heights;
    heights.reserve(shown_.size());
    for (const ItemListEntry& item : shown_) heights.push_back(RowHeightOf(item.kind, metrics_));
    return heights;
}

// The window's text lists its rows, so tools that read window names (screen
// readers, test drivers) see what the list offers.
void AjItemList::UpdateTitle() {
    std::wstring title;
    for (const ItemListEntry& item : shown_) {
        if (item.kind == kItemSeparator) continue;
        if (!title.empty()) title += L" | ";
        title += item.text;
    }
    if (hwnd_) SetWindowTextW(hwnd_, title.c_str());
}

// Order in Show: hide, then metrics (row heights depend on them), reset the scroll, make the
// window layered, size it, and render once into the layered window before SW_SHOWNORMAL so the
// first visible frame is already drawn.
void AjItemList::Show(int x, int y, int listValue, float factor, int width) {
    KillTimer(hwnd_, kTimerFade);
    ShowWindow(hwnd_, SW_HIDE);
    factor_ = factor;
    metrics_ = ComputeListMetrics(factor, width);
    listValue_ = listValue;
    if (child_) child_->Hide();

    // A hidden cursor (touch or pen input) is shown while the list is open.
    if (ShowCursor(TRUE) > 0) ShowCursor(FALSE);
    else cursorForced_ = true;

    hover_ = -1;
    animator_.Reset();
    animator_.SetRows(RowHeights());
    position_ = {x, y};
    // A nonzero list value shows at full opacity at once; zero starts fully transparent and the
    // kTimerFade steps raise alpha_ through NextFade.
    alpha_ = listValue != 0 ? 255 : 0;
    const LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    animator_.Start();

    // Window height is the padding plus every row. Say padding 8 and rows 24, 8, 24: height 64,
    // then PlaceList fits that into the work area.
    int height = metrics_.padding;
    for (int h : RowHeights()) height += h;
    const IntRect r = PlaceList(x, y, metrics_.width, height, WorkAreaAtCursor(), metrics_);
    SetWindowPos(hwnd_, HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(), 0);
    BringWindowToTop(hwnd_);
    UpdateWindow(hwnd_);
    InvalidateRect(hwnd_, nullptr, FALSE);
    Render(nullptr);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // Starts the fade shortly after showing; each tick re-arms itself while NextFade asks for
    // more.
    SetTimer(hwnd_, kTimerFade, 5, nullptr);
}

void AjItemList::Hide() {
    if (!hwnd_) return;
    // Undoes the increment Show kept: ShowCursor(TRUE) there returned zero or less, so the cursor
    // had been hidden and Show left the counter raised.
    if (cursorForced_) {
        ShowCursor(FALSE);
        cursorForced_ = false;
    }
    if (child_) child_->Hide();
    KillTimer(hwnd_, kTimerFade);
    ShowWindow(hwnd_, SW_HIDE);
    // Let the parent take the foreground back.
    if (HWND parent = GetParent(hwnd_)) {
        DWORD process = 0;
        const DWORD thread = GetWindowThreadProcessId(parent, &process);
        const DWORD self = GetCurrentThreadId();
        // Input is attached only when the parent runs on another thread and detached only if
        // attaching succeeded; AllowSetForegroundWindow is called in every case.
        const bool attach = thread != self && AttachThreadInput(self, thread, TRUE);
        AllowSetForegroundWindow(process);
        if (attach) AttachThreadInput(self, thread, FALSE);
    }
}

// Messages reach Handle only while the stored object's hwnd_ is this window. A handled message
// answers TRUE through DWLP_MSGRESULT.
INT_PTR CALLBACK AjItemList::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) try {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
        return TRUE;
    }
    auto* self = reinterpret_cast<AjItemList*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self || self->hwnd_ != hwnd) return FALSE;
    if (!self->Handle(msg, wp, lp)) return FALSE;
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
} catch (...) {
    return plat::Contained<INT_PTR>(FALSE);  // left to the dialog manager
}

// Returning true marks a message handled. The mouse cases act and then return false, so the dialog
// manager still runs its default processing for them.
bool AjItemList::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Render(dc);
        EndPaint(hwnd_, &ps);
        return true;
    }
    case WM_ERASEBKGND:
        return true;
    case WM_TIMER:
        OnTimer(wp);
        return true;
    case WM_MOUSEMOVE:
        // The casts through short keep the sign of coordinates left of or above the client area.
        OnMouseMove(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return false;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return false;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        OnButton();
        OnMouseMove(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return false;
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wp));
        return true;
    case kListShowSoon:
        SetTimer(hwnd_, kTimerShowSoon, 10, nullptr);
        return true;
    case kListHide:
        Hide();
        return true;
    case WM_COMMAND:
        // Enter and Escape arrive as IDOK and IDCANCEL; claiming them keeps the dialog manager's
        // default handling away from them.
        return LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL;  // no keys close the list
    default:
        return false;
    }
}

void AjItemList::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerShowSoon:
        // The show-soon timer keeps ticking every 10 ms while the window is still visible and
        // shows it only once hidden; the repaint timer then waits 100 ms and likewise waits until
        // the window is visible.
        if (IsWindowVisible(hwnd_)) return;
        KillTimer(hwnd_, kTimerShowSoon);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
        SetTimer(hwnd_, kTimerRepaintAfterShow, 100, nullptr);
        return;
    case kTimerRepaintAfterShow:
        if (!IsWindowVisible(hwnd_)) return;
        KillTimer(hwnd_, kTimerRepaintAfterShow);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    case kTimerWheel:
        KillTimer(hwnd_, kTimerWheel);
        return;
    // A fade step: an alpha that does not change ends the fade without a repaint; otherwise the
    // new alpha is painted at once, and Render applies it through UpdateLayeredWindow.
    case kTimerFade: {
        KillTimer(hwnd_, kTimerFade);
        const bool layered = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED;
        const FadeStep f = NextFade(alpha_, layered);
        if (f.alpha == alpha_) return;
        alpha_ = f.alpha;
        if (f.again) SetTimer(hwnd_, kTimerFade, 30, nullptr);
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
        return;
    }
    default:
        return;
    }
}

// HitTestRow gives -1 for a point on no row, which leaves the highlight as it is; the row already
// hovered is not selected again, so its sub-list is not rebuilt on every move.
void AjItemList::OnMouseMove(int x, int y) {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    const std::vector<int> heights = RowHeights();
    const int row = HitTestRow(heights, animator_.Snapshot().firstShown, rc.right, rc.bottom, x, y);
    if (row != -1 && row != hover_) Select(row);
}

// Other buttons close any open sub-list and clear the highlight; Handle then calls OnMouseMove,
// which selects the row under the pointer again.
void AjItemList::OnButton() {
    if (child_) child_->Hide();
    hover_ = -1;
}

// Only a normal row clicks; separators, sub-list rows and a press outside every row fall to
// OnButton and a fresh hit test at the cursor. If CreateThread fails the job is freed and the
// handler skipped, but the parent still gets kListClicked.
void AjItemList::OnLButtonUp() {
    if (hover_ >= 0 && hover_ < static_cast<int>(shown_.size()) && shown_[hover_].kind == kItemNormal) {
        const ItemListEntry& item = shown_[hover_];
        if (clickHandler) {
            auto* job = new ClickJob{clickHandler, listValue_, item};
            if (HANDLE t = CreateThread(nullptr, 0, RunClickHandler, job, 0, nullptr)) CloseHandle(t);
            else delete job;
        }
        PostMessageW(GetParent(hwnd_), kListClicked, static_cast<WPARAM>(item.index), listValue_);
        return;  // the handler closes the menu
    }
    OnButton();
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hwnd_, &p);
    OnMouseMove(p.x, p.y);
}

void AjItemList::OnWheel(int delta) {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    // A negative delta scrolls with the client height as its bound; a scroll that moves nothing
    // causes no repaint.
    const bool moved = delta < 0 ? animator_.WheelTowardUser(rc.bottom) : animator_.WheelAwayFromUser();
    if (!moved) return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    SetTimer(hwnd_, kTimerWheel, 10, nullptr);
}

// Selecting a row highlights it, takes the foreground so the list gets input, and hides any
// sub-list. A sub-list row then builds its child once, copying the look, and refills it each time
// with the items whose group equals the row's command.
void AjItemList::Select(int row) {
    hover_ = row;
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (GetForegroundWindow() != hwnd_) SetForegroundWindow(hwnd_);
    if (child_) child_->Hide();
    const ItemListEntry& item = shown_[row];
    if (item.kind != kItemSubList) return;
    if (!child_) {
        child_ = std::make_unique<AjItemList>(listValue_);
        child_->Create(instance_, hwnd_);
        child_->textColour = textColour;
        child_->hoverColour = hoverColour;
        child_->backgroundColour = backgroundColour;
        child_->textColumnColour = textColumnColour;
        child_->fontFamily = fontFamily;
        child_->texture = texture;
    }
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    const ChildPlacement place =
        PlaceChild({wr.left, wr.top, wr.right, wr.bottom}, metrics_.width, group_, side, WorkAreaAtCursor());
    child_->side = place.side;
    child_->SetItems(all_, item.command);
    const std::vector<int> heights = RowHeights();
    // The child's top lines up with the selected row: window top plus 4, plus each row from the
    // first shown up to it. With firstShown 2, row 4 and heights 24 and 8, y = top + 36.
    int y = wr.top + 4;
    for (int i = animator_.Snapshot().firstShown; i < row; ++i) y += heights[i];
    // The handler is copied on every selection, so a handler changed after the child was made
    // still reaches it.
    child_->clickHandler = clickHandler;
    child_->Show(place.x, y, listValue_, factor_, metrics_.width);
}

}  // namespace tray
