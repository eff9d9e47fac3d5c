// The main window's start (library, tray icon, scale, artwork) and its
// messages: tray clicks, the painted buttons, the feedback link, dragging,
// hiding instead of closing, quitting.
#include "app/win32/main_dialog.h"

#include <ctime>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "app/hid_signal.h"
#include "app/settings_package.h"
#include "app/win32/dialog_answer.h"
#include "app/win32/scroll_rules_file.h"
#include "app/win32/tray_state.h"
#include "devicelib/amlib.h"
#include "platform/guarded.h"
#include "platform/hidbus.h"
#include "resource_ids.h"

namespace tray {

namespace {

constexpr UINT kTrayCallback = 60000;
constexpr UINT kTrayIconId = 60001;
constexpr UINT_PTR kTrayMenuTimer = 1000;
constexpr UINT kTrayMenuDelayMs = 500;
constexpr UINT kRulesFileMessage = WM_APP + 40;  // from the scroll rules file's watch

MainDialog* g_dialog = nullptr;  // the one main window, for callbacks
std::atomic<AjItemList*> g_trayMenu{nullptr};

Gdiplus::Bitmap* LoadPng(UINT id) { return AM_MISC_LoadPNGFromID(id, GetModuleHandleW(nullptr)); }

// A bitmap of the given size with the image drawn scaled into it; an empty
// one when the image is missing.
Gdiplus::Bitmap* ScaledCopy(Gdiplus::Bitmap* source, int width, int height) {
    auto* out = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    if (source) {
        Gdiplus::Graphics g(out);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.DrawImage(source, 0, 0, width, height);
    }
    return out;
}

// Windows 10 (1703 on) resizes a per-monitor aware dialog by its template
// when its DPI changes; the main window sizes itself from its monitor's work
// area instead (OnDpiChanged). Older systems lack the function and do not
// resize.
void KeepDialogSizeOnDpiChange(HWND dialog) {
    using SetBehaviour = BOOL(WINAPI*)(HWND, int, int);
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    auto set = reinterpret_cast<SetBehaviour>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    if (set) set(dialog, kDisableAll, kDisableAll);
}

std::u16string ModuleDirectory() {
    wchar_t path[510] = {};
    GetModuleFileNameW(nullptr, path, 510);
    std::u16string dir(reinterpret_cast<const char16_t*>(path));
    const std::size_t slash = dir.find_last_of(u'\\');
    if (slash != std::u16string::npos) dir.erase(slash);
    return dir + u"\\";
}

bool IsDescendantOf(HWND window, HWND ancestor) {
    for (HWND w = window; w; w = GetParent(w))
        if (w == ancestor) return true;
    return false;
}

// The library calls this for every event; the program acts only on a change
// of the foreground window, which closes the tray menu unless the new
// foreground window belongs to the main window (the menu itself does).
void AMLIB_CALL OnLibraryEvent(AM_CALLBACK_EVENT event) {
    if (event.type != AM_EVENT_FOREGROUND || !event.data) return;
    AjItemList* menu = g_trayMenu.load();
    const HWND main = Program().mainWindow.load();
    if (!menu || !main) return;
    // Payload: class name, image path, the new foreground window, its top-level ancestor.
    const HWND foreground = static_cast<HWND const*>(event.data)[2];
    if (foreground == main || !IsDescendantOf(foreground, main)) SendMessageW(menu->Window(), kListHide, 0, 0);
}

}  // namespace

INT_PTR MainDialog::DoModal() {
    g_dialog = this;
    return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN_WINDOW), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) try {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<MainDialog*>(lp);
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
        self->hwnd_ = hwnd;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    LRESULT result = 0;
    if (!self->Handle(msg, wp, lp, result)) return FALSE;
    return DialogAnswer(hwnd, msg, result);
} catch (...) {
    return plat::Contained<INT_PTR>(FALSE);  // left to the dialog manager
}

void MainDialog::OnInitDialog() {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    Program().mainWindow.store(hwnd_);
    images_[L"quit"] = LoadPng(IDP_MENU_QUIT);
    images_[L"setting"] = LoadPng(IDP_MENU_SHOW);
    srand(static_cast<unsigned>(time(nullptr)));  // the library draws names and delays from it

    static AM_FILTER_DEF filters[kMaxDevicePairs];
    const int count = FillFilterTable(LoadDeviceFilterList(ModuleDirectory()), filters);
    AM_InitLib(OnLibraryEvent, filters, count);

    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    AddTrayIcon();
    rulesFile_.Start(hwnd_, kRulesFileMessage);
    SetWindowTextW(hwnd_, kProgramTitle);

    KeepDialogSizeOnDpiChange(hwnd_);
    POINT cursor = {};
    GetCursorPos(&cursor);
    ApplyScale(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
    SetWindowPos(hwnd_, nullptr, 0, 0, layout_.width, layout_.height, SWP_NOMOVE | SWP_NOZORDER);
}

// The program is per-monitor DPI aware (its manifest), so the work area is
// in real pixels and nothing stretches the window's bitmap.
void MainDialog::ApplyScale(HMONITOR monitor) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(monitor, &mi);
    layout_ = ComputeMainLayout(UiScale(mi.rcWork.right - mi.rcWork.left));
    LoadArtwork();
    feedback_ = {};  // measured again at the next paint, in the new font
}

// Moved to a monitor of another DPI: the scale is worked out again from
// that monitor's work area, and the window takes its new size where Windows
// suggests.
void MainDialog::OnDpiChanged(const RECT& suggested) {
    ApplyScale(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, layout_.width, layout_.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void MainDialog::LoadArtwork() {
    // Missing artwork leaves a transparent picture; the painted border,
    // texts and buttons still show.
    delete background_;
    delete logo_;
    Gdiplus::Bitmap* png = LoadPng(IDP_BACKGROUND);
    background_ = ScaledCopy(png, layout_.width, layout_.height);
    delete png;
    png = LoadPng(IDP_LOGO);
    logo_ = ScaledCopy(png, layout_.logoSide, layout_.logoSide);
    delete png;
}

void MainDialog::AddTrayIcon() {
    trayIcon_ = {};
    trayIcon_.cbSize = sizeof trayIcon_;
    trayIcon_.hWnd = hwnd_;
    trayIcon_.uID = kTrayIconId;
    trayIcon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIcon_.uCallbackMessage = kTrayCallback;
    trayIcon_.hIcon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR));
    wcsncpy(trayIcon_.szTip, kProgramTitle, 127);
    Shell_NotifyIconW(NIM_ADD, &trayIcon_);
}

void MainDialog::ShowAction() {
    Program().startHidden.store(0);
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOWNORMAL);
    else if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    else SetForegroundWindow(hwnd_);
}

bool MainDialog::Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == taskbarCreated_ && msg != 0) {
        AddTrayIcon();  // the shell restarted and lost our icon
        return true;
    }
    switch (msg) {
    case kTrayCallback:
        OnTrayCallback(static_cast<UINT>(LOWORD(lp)));
        return true;
    case kRulesFileMessage:
        OnRulesFile(wp, lp);
        return true;
    case WM_PAINT:
        Paint();
        return true;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(icon_);
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_COMMAND:
        return OnCommand(LOWORD(wp));
    case WM_CLOSE:
        ShowWindow(hwnd_, SW_HIDE);  // the program keeps running in the tray
        return true;
    case WM_WINDOWPOSCHANGING:
        if (Program().startHidden.load()) reinterpret_cast<WINDOWPOS*>(lp)->flags &= ~SWP_SHOWWINDOW;
        return false;
    case WM_MOUSEMOVE:
        OnMouseMove(lp);
        return true;
    case WM_LBUTTONDOWN:
        OnLButtonDown(lp);
        return true;
    case WM_SETCURSOR:
        if (hover_ == kHitNone) return false;
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        result = TRUE;
        return true;
    case WM_SIZE:
    case WM_SIZING:
    case WM_LBUTTONUP:
        InvalidateRect(hwnd_, nullptr, FALSE);
        return false;
    case WM_DEVICECHANGE:
        SignalHidDevices(plat::ActiveHidBus(), HidSignal::DevicesChanged);
        return false;
    case WM_DPICHANGED:
        OnDpiChanged(*reinterpret_cast<const RECT*>(lp));
        return true;
    default:
        return false;
    }
}

bool MainDialog::OnCommand(WORD id) {
    switch (id) {
    case IDOK:
        return true;  // Enter does not close the window
    case IDCANCEL:
        // Escape does nothing; only a quit that is under way ends the dialog.
        if (Program().quitting.load()) EndDialog(hwnd_, IDCANCEL);
        return true;
    case ID_MENU_SHOW:
        ShowAction();
        return true;
    case ID_MENU_QUIT:
        RequestQuit();
        return true;
    default:
        return false;
    }
}

// A rules file the library refused: the user hears why from the tray icon,
// and the rules from before stay in force.
void MainDialog::OnRulesFile(WPARAM outcome, LPARAM reason) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(reason));
    if (outcome != kRulesRefused || !text) return;
    NOTIFYICONDATAW balloon = trayIcon_;
    balloon.uFlags = NIF_INFO;
    balloon.dwInfoFlags = NIIF_WARNING;
    wcsncpy(balloon.szInfoTitle, L"Scroll rules not taken", 63);
    const std::wstring message = L"scroll-rules.json, " + *text + L". The rules from before stay in force.";
    wcsncpy(balloon.szInfo, message.c_str(), 255);
    balloon.szInfo[255] = 0;
    Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

void MainDialog::OnTrayCallback(UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        Program().startHidden.store(0);
        KillTimer(hwnd_, kTrayMenuTimer);
        // The button-up that follows a double click opens no menu.
        if (!trayDoubleClick_) SetTimer(hwnd_, kTrayMenuTimer, kTrayMenuDelayMs, TrayMenuTimer);
        trayDoubleClick_ = false;
        break;
    case WM_LBUTTONDBLCLK:
        KillTimer(hwnd_, kTrayMenuTimer);
        ShowAction();
        trayDoubleClick_ = true;
        break;
    default:
        break;
    }
}

void MainDialog::OnMouseMove(LPARAM lp) {
    mouse_ = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    const int hit = HitTestMain(layout_, feedback_, mouse_.x, mouse_.y);
    if (hit != hover_) {
        hover_ = hit;
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void MainDialog::OnLButtonDown(LPARAM lp) {
    switch (hover_) {
    case kHitHide:
        ShowWindow(hwnd_, SW_HIDE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        break;
    case kHitMinimise:
        ShowWindow(hwnd_, SW_SHOWMINIMIZED);
        break;
    case kHitFeedback:
        ShellExecuteW(hwnd_, L"open", kFeedbackAddress, L"", L"", SW_SHOW);
        break;
    default: {
        // Pressing the body drags the captionless window, as a caption
        // would. The move loop starts here, from the press's own position,
        // so motion that is already queued is not lost to it.
        POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd_, &p);
        ReleaseCapture();
        SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
        break;
    }
    }
}

void CALLBACK MainDialog::TrayMenuTimer(HWND hwnd, UINT, UINT_PTR, DWORD) try {
    KillTimer(hwnd, kTrayMenuTimer);
    if (g_dialog) g_dialog->OpenTrayMenu();
} catch (...) {
    plat::Contained();
}

void MainDialog::OpenTrayMenu() {
    if (!trayMenu_) {
        trayMenu_ = new AjItemList(1);
        trayMenu_->textColour = 0xFFFFFFFF;
        trayMenu_->hoverColour = 0x40DEDEDE;
        trayMenu_->backgroundColour = 0xFF585858;
        trayMenu_->textColumnColour = 0xFF424242;
        trayMenu_->Create(instance_, hwnd_);
        menuTexture_ = LoadPng(IDP_MENU_TEXTURE);
        trayMenu_->texture = menuTexture_;
        g_trayMenu.store(trayMenu_);
    }
    if (trayMenu_->IsVisible()) trayMenu_->Hide();
    POINT cursor = {};
    GetCursorPos(&cursor);

    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    const MenuTexts texts = MenuTextsFor(reinterpret_cast<const char16_t*>(locale));
    auto item = [](const std::u16string& text, Gdiplus::Bitmap* image, int kind, int command) {
        ItemListEntry db;
        db.command = command;
        wcsncpy(db.text, reinterpret_cast<const wchar_t*>(text.c_str()), 127);
        db.image = image;
        db.kind = kind;
        return db;
    };
    menuItems_.clear();
    menuItems_.push_back(item(texts.show, images_[L"setting"], kItemNormal, 0));
    menuItems_.push_back(item(u"", nullptr, kItemSeparator, 0));
    menuItems_.push_back(item(texts.quit, images_[L"quit"], kItemNormal, 1));

    trayMenu_->fontFamily = L"Consola";
    trayMenu_->SetItems(menuItems_, 0);
    trayMenu_->clickHandler = MenuClicked;
    trayMenu_->Show(cursor.x, cursor.y, 0, TrayMenuFactor(layout_.scale), TrayMenuWidth(layout_.scale));
}

// On the list's click thread: the window work is handed to the UI thread.
void MainDialog::MenuClicked(int, ItemListEntry item) {
    if (AjItemList* menu = g_trayMenu.load()) SendMessageW(menu->Window(), kListHide, 0, 0);
    const HWND main = Program().mainWindow.load();
    if (item.command == 0) {
        Program().startHidden.store(0);
        PostMessageW(main, WM_COMMAND, ID_MENU_SHOW, 0);
    } else if (item.command == 1) {
        RequestQuit();
    }
}

}  // namespace tray
