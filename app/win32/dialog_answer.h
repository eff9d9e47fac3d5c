// How a dialog procedure answers a message it handled.
#pragma once

#include <windows.h>

namespace tray {

// The value a dialog procedure returns for a message it handled with
// `result`. A few messages take the procedure's return value itself as their
// answer (the drag icon, a colour brush, a comparison, an item index); the
// others read the answer from DWLP_MSGRESULT, which this sets, and get TRUE.
inline INT_PTR DialogAnswer(HWND dialog, UINT msg, LRESULT result) {
    switch (msg) {
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return static_cast<INT_PTR>(result);
    default:
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

}  // namespace tray
