// The main window: a borderless picture window from dialog template 102,
// run modally. It starts the device library, owns the tray icon and the tray
// menu, and paints itself scaled to the monitor.
#pragma once

#include <windows.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/win32/item_list.h"
#include "app/win32/scroll_rules_file.h"

namespace tray {

class MainDialog {
public:
    explicit MainDialog(HINSTANCE instance) : instance_(instance) {}
    void SetIcon(HICON icon) { icon_ = icon; }
    INT_PTR DoModal();

    // Brings the window up: from the tray, the "Show" item or command 32772.
    void ShowAction();

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void CALLBACK TrayMenuTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
    static void MenuClicked(int listValue, ItemListEntry item);

    bool Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void OnInitDialog();
    bool OnCommand(WORD id);
    void OnTrayCallback(UINT mouseMessage);
    void OnRulesFile(WPARAM outcome, LPARAM reason);
    void OnMouseMove(LPARAM lp);
    void OnLButtonDown(LPARAM lp);
    void AddTrayIcon();
    void OpenTrayMenu();
    void LoadArtwork();
    void ApplyScale(HMONITOR monitor);
    void OnDpiChanged(const RECT& suggested);

    // main_paint.cpp
    void Paint();
    void PaintMinimised(HDC dc);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    UINT taskbarCreated_ = 0;

    MainLayout layout_;
    Gdiplus::Bitmap* background_ = nullptr;
    Gdiplus::Bitmap* logo_ = nullptr;
    IntRect feedback_;
    int hover_ = kHitNone;
    POINT mouse_ = {};
    bool trayDoubleClick_ = false;
    NOTIFYICONDATAW trayIcon_ = {};
    ScrollRulesFile rulesFile_;

    std::map<std::wstring, Gdiplus::Bitmap*> images_;  // "quit", "setting"
    Gdiplus::Bitmap* menuTexture_ = nullptr;
    AjItemList* trayMenu_ = nullptr;
    std::vector<ItemListEntry> menuItems_;
};

}  // namespace tray
